import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Ombla

// Invites a member who enjoys the app to host a server of their own. The
// home page places it while `wanted` is true; the first frame it is on
// screen counts one showing.
Rectangle {
    id: card
    readonly property bool wanted: nudge.wanted
    property bool _counted: false

    objectName: "host-nudge"
    visible: wanted
    implicitHeight: row.implicitHeight + 40
    radius: 14
    color: "#26FFB300"
    border.color: "#99FFB300"

    HostNudge { id: nudge }

    Connections {
        target: card.Window.window
        enabled: card.visible && !card._counted
        function onFrameSwapped() {
            card._counted = true
            nudge.shown()
        }
    }

    Row {
        id: row
        x: 20
        y: 20
        width: card.width - 40
        spacing: 18
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "🍿"
            font.pixelSize: 44
        }
        Column {
            width: row.width - 44 - 18 - buttons.width - 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Label {
                width: parent.width
                text: "Love this? Host Ombla for your own people"
                color: "#FFF4EEEB"
                font.pixelSize: 18
                font.weight: 700
                wrapMode: Text.Wrap
            }
            Label {
                width: parent.width
                text: "Run it on a computer or NAS at home with your own movies, and invite whoever you like. It takes about ten minutes."
                color: "#FFD8CFC9"
                wrapMode: Text.Wrap
            }
        }
        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            PrimaryButton {
                objectName: "host-nudge-open"
                label: "See how"
                compact: true
                action: function() { nudge.seeHow() }
            }
            Button {
                objectName: "host-nudge-never"
                flat: true
                text: "No thanks"
                onClicked: nudge.never()
            }
            ToolButton {
                objectName: "host-nudge-close"
                text: "✕"
                ToolTip.visible: hovered
                ToolTip.text: "Not now"
                onClicked: nudge.notNow()
            }
        }
    }
}
