import QtQuick
import Ombla

// The pill of reactions over the video: the tray's emoji, numbered, then
// the big-reaction buttons. Each opening plays the entrance again: the
// pill fades in, the emoji pop in one after another from the left, and the
// big buttons fade in over the second half.
Item {
    id: root
    property var emoji: []
    property bool bigButtons: true
    signal react(string emoji)
    signal pickBig(string kind)
    property real c: 0
    objectName: "reaction-tray"
    implicitWidth: pill.width
    implicitHeight: pill.height

    NumberAnimation on c {
        from: 0
        to: 1
        duration: 520
        running: true
    }

    Rectangle {
        id: glow
        anchors.fill: pill
        anchors.margins: -10
        radius: height / 2
        color: "#40000000"
        opacity: pill.opacity
    }
    Rectangle {
        id: pill
        width: row.implicitWidth + 28
        height: row.implicitHeight + 16
        radius: height / 2
        color: "#E614141A"
        border.color: "#2EFFFFFF"
        border.width: 1
        opacity: ReactionViews.trayOpacity(root.c)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Repeater {
                model: root.emoji
                delegate: TrayEmoji {
                    required property var modelData
                    required property int index
                    objectName: "tray-" + index
                    anchors.verticalCenter: parent.verticalCenter
                    emoji: modelData
                    label: String(index + 1)
                    scale: ReactionViews.trayGrowth(index, root.emoji.length, root.c)
                    onTapped: root.react(modelData)
                }
            }
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: root.bigButtons
                visible: active
                opacity: ReactionViews.trayBigButtons(root.c)
                sourceComponent: BigReactionButtons {
                    onPick: (kind) => root.pickBig(kind)
                }
            }
        }
    }
}
