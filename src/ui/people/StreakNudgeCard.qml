import QtQuick
import QtQuick.Controls
import Ombla

// The home card that asks to keep the weekly streak going; nothing while
// the nudge rule says no. "Not this week" hides it for seven days.
Rectangle {
    id: card
    property real cardWidth: 340
    property var router: null

    EntryWatch { id: streak; entry: "streakProvider" }
    EntryWatch { id: nudge; entry: "streakNudgeProvider" }
    EntryWatch { id: prefs; entry: "funPrefsProvider" }
    readonly property var current: BadgeLook.streakOf(streak.value)
    readonly property bool shown: current !== undefined && nudge.hasValue && nudge.value === true

    objectName: "streak-nudge"
    visible: shown
    width: cardWidth
    implicitHeight: shown ? column.implicitHeight + 32 : 0
    height: implicitHeight
    radius: 16
    border.width: 1
    border.color: "#88FFB347"
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#FF3A2216" }
        GradientStop { position: 1; color: "#FF241719" }
    }

    Text {
        id: flame
        x: 16
        y: 16
        text: "🔥"
        font.pixelSize: 28
    }
    Column {
        id: column
        x: flame.x + flame.width + 12
        y: 16
        width: card.width - x - 48
        spacing: 4
        Text {
            width: parent.width
            text: "Keep your " + (card.current !== undefined ? card.current.weeks : 0) + "-week streak going"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 16
            font.weight: 700
        }
        Text {
            width: parent.width
            text: "Watch something together before Sunday. Plan a movie date?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Text {
            objectName: "streak-nudge-plan"
            topPadding: 6
            bottomPadding: 6
            text: "Find something to watch →"
            color: "#FFFFC56B"
            font.pixelSize: 14
            font.weight: 700
            Accessible.role: Accessible.Button
            Accessible.name: text
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (card.router) card.router.go("/list")
            }
        }
    }
    KitIconButton {
        objectName: "streak-nudge-dismiss"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        icon: "close"
        tooltip: "Not this week"
        action: function() { if (prefs.holder) prefs.holder.hideForAWeek("streak_nudge") }
    }
}
