import QtQuick
import QtQuick.Controls
import Ombla

// The dialog in which the user picks the title to suggest to the others.
// It closes with the choice (`chosen`) or with nothing ("Keep watching").
Popup {
    id: root
    property var currentTitleId: undefined
    signal chosen(var choice)
    signal dismissed()

    property bool _picked: false
    objectName: "switch-picker"
    modal: true
    padding: 20
    onOpened: _picked = false
    onClosed: if (!_picked) dismissed()

    background: Rectangle { color: "#F2201A1C"; radius: 14; border.width: 1; border.color: "#33FFFFFF" }
    contentItem: Column {
        spacing: 14
        Text {
            text: "🥱 Switch to something else?"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        MoodTitlePicker {
            width: 560
            height: 420
            keyPrefix: "switch"
            excludeTitleId: root.currentTitleId
            onPicked: function(pick) {
                root._picked = true
                root.close()
                root.chosen(SessionViews.switchChoiceFromCard(pick.title))
            }
        }
        Button {
            objectName: "switch-keep-watching"
            anchors.right: parent.right
            flat: true
            text: "Keep watching"
            onClicked: root.close()
        }
    }
}
