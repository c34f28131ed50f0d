import QtQuick
import Ombla

// The phone layout's frame, until it arrives: the page under a plain bar
// with the offline banner, and the invitation card over the page.
Item {
    id: phone
    property string location
    // Makes the router go to a location.
    property var goTo: null
    property var router: null
    default property alias content: page.data

    Item {
        id: page
        anchors.fill: parent
    }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        Rectangle {
            width: parent.width
            height: 56
            color: Theme.background
            Wordmark {
                x: 16
                markHeight: 26
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        CompatNotice { width: parent.width; goTo: phone.goTo }
        OfflineBanner { width: parent.width }
    }
    TogetherInviteOverlay {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        router: phone.router
    }
}
