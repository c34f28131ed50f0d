import QtQuick
import QtQuick.Controls
import Ombla

// The profile page: the signed-in user's own profile in its large form,
// centred and at most 720 wide, clear of the floating top bar.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "ProfileScreen"
    readonly property Flickable pageFlickable: scroller
    readonly property real side: width > 900 ? 48 : 20

    Flickable {
        id: scroller
        objectName: "profile-screen"
        anchors.fill: parent
        contentHeight: 96 + body.height + 60
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ProfileBody {
            id: body
            y: 96
            width: Math.min(720, screen.width - 2 * screen.side)
            x: (screen.width - width) / 2
            large: true
            router: screen.router
            windowWidth: screen.width
        }
    }
}
