import QtQuick
import QtQuick.Controls
import Ombla

// A floating bar over the phone layout's pages with what plays first on
// the account's other devices; it opens that device's companion page.
Item {
    id: bar
    property var router: null

    readonly property alias follow: follow
    readonly property var item: follow.item
    implicitHeight: follow.hasItem ? 68 : 0
    height: implicitHeight

    CompanionFollow { id: follow; device: -1 }

    Rectangle {
        anchors.fill: parent
        visible: follow.hasItem
        radius: 14
        color: Theme.surfaceHigher
        border.color: "#14FFFFFF"
        clip: true

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (bar.router && bar.item) bar.router.push("/companion/" + bar.item.deviceId)
        }
        ArtView {
            id: poster
            x: 10
            y: 8
            width: 34
            height: 50
            path: bar.item && bar.item.posterUrl ? bar.item.posterUrl : ""
            artWidth: 92
            seed: bar.item ? bar.item.titleId : undefined
        }
        Column {
            anchors.left: poster.right
            anchors.leftMargin: 10
            anchors.right: toggle.visible ? toggle.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                width: parent.width
                Label {
                    id: lead
                    text: "Now watching on "
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
                Label {
                    width: Math.max(0, parent.width - lead.width)
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: bar.item ? bar.item.deviceName : ""
                    color: Theme.accent
                    font.pixelSize: 12
                }
            }
            Label {
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: follow.titleLine
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
        KitIconButton {
            id: toggle
            objectName: "now-watching-toggle"
            visible: bar.item ? bar.item.controllable : false
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 44
            icon: bar.item && bar.item.paused ? "play_arrow" : "pause"
            tooltip: bar.item && bar.item.paused ? "Play" : "Pause"
            action: function() { follow.toggle() }
        }
        Rectangle {
            objectName: "now-watching-progress"
            anchors.bottom: parent.bottom
            height: 2
            width: follow.fraction > 0 ? parent.width * follow.fraction : 0
            color: Theme.accent
        }
    }
}
