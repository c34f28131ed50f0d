import QtQuick
import QtQuick.Controls
import Ombla

// Sends a connection request by exact username. Whitespace never gets
// into the field; a failed name stays there for correction.
PeopleCard {
    id: card
    property PeopleController controller: null

    function send() {
        if (!controller || controller.addBusy)
            return
        controller.send(field.text).then(function(clear) {
            if (clear)
                field.text = ""
        })
    }

    Item { width: 1; height: 8 }
    Text {
        text: "Add someone"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    Item { width: 1; height: 4 }
    Text {
        width: parent.width
        text: "Type their exact username. They decide whether to connect."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 14
    }
    Item { width: 1; height: 12 }
    Row {
        width: parent.width
        spacing: 12
        TextField {
            id: field
            objectName: "people-add-field"
            width: parent.width - sendButton.width - parent.spacing
            enabled: !(card.controller && card.controller.addBusy)
            placeholderText: "username"
            leftPadding: 28
            color: "white"
            font.pixelSize: 15
            onTextChanged: {
                var clean = PeopleRules.dropWhitespace(text)
                if (clean !== text) {
                    var at = cursorPosition - (text.length - clean.length)
                    text = clean
                    cursorPosition = Math.max(0, Math.min(at, clean.length))
                }
            }
            onAccepted: card.send()
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "@"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
        }
        AccentButton {
            id: sendButton
            objectName: "people-add-send"
            anchors.verticalCenter: field.verticalCenter
            compact: true
            label: "Send request"
            action: card.controller && !card.controller.addBusy ? function() { card.send() } : null
        }
    }
    Text {
        objectName: "people-add-reply"
        readonly property bool failed: card.controller !== null && card.controller.addError !== ""
        visible: text !== ""
        topPadding: 8
        width: parent.width
        text: !card.controller ? "" : failed ? card.controller.addError : card.controller.addReply
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: failed ? "#FFFF6B6B" : "#FFB8AFAA"
        font.pixelSize: 14
    }
    Item { width: 1; height: 8 }
}
