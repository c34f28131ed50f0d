import QtQuick
import Ombla

// Past server updates (the first ten) and the note about a rollback's
// backup.
Column {
    id: history
    // [{id, ok, line, detail}]
    property var entries: []
    property string rollback: ""
    spacing: 8

    Text {
        visible: history.entries.length > 0
        text: "History"
        color: "#FFB8AFAA"
        font.pixelSize: 13
        font.weight: 700
    }
    Repeater {
        model: history.entries
        delegate: Column {
            required property var modelData
            objectName: "server-history-" + modelData.id
            width: history.width
            spacing: 2
            Row {
                spacing: 8
                KitIcon {
                    name: modelData.ok ? "check" : "close"
                    size: 18
                    color: modelData.ok ? "#FF6FF0D2" : "#FFFF5A5F"
                }
                Text {
                    text: modelData.line
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                }
            }
            TextEdit {
                objectName: "server-history-detail"
                visible: modelData.detail !== ""
                x: 26
                width: parent.width - 26
                text: modelData.detail
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
        }
    }
    Row {
        objectName: "rollback-note"
        visible: history.rollback !== ""
        width: history.width
        spacing: 8
        topPadding: history.entries.length > 0 ? 6 : 0
        KitIcon { name: "history"; size: 18; color: "#FFB8AFAA" }
        Text {
            width: parent.width - 26
            text: history.rollback
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
    }
}
