import QtQuick
import Ombla

// Lays the beta ribbon over the whole app at the top-right corner.
Item {
    id: host
    default property alias content: holder.data
    property real topInset: 0
    property string fontFamily: Theme.data.fontFamily
    property color accent: Theme.accent

    Item {
        id: holder
        anchors.fill: parent
        LayoutMirroring.enabled: false
    }

    BetaRibbon {
        objectName: "betaRibbon"
        anchors.top: parent.top
        anchors.right: parent.right
        topInset: host.topInset
        fontFamily: host.fontFamily
        accent: host.accent
    }
}
