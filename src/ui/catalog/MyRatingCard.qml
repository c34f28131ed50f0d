import QtQuick
import QtQuick.Controls
import Ombla

// The user's own rating: the editor until there is a rating (or "Change"
// reopens it), else the stars, the number and the note.
RatingCardFace {
    id: card
    // The title's TitleRatingsState.
    property var ratings: null
    // Where a failed save says why; something with show(text).
    property var snacks: null
    readonly property var mine: ratings ? ratings.mine : undefined
    property real chosen: mine !== undefined ? mine.stars : 0
    property bool editing: false
    property bool saving: false
    readonly property bool editorShown: mine === undefined || editing

    objectName: "my-rating"
    width: 300
    height: Math.max(168, (editorShown ? editor.implicitHeight : saved.implicitHeight) + 32)
    glow: editorShown

    function save() {
        if (chosen <= 0 || saving)
            return
        saving = true
        ratings.save(note.text, chosen)
    }
    Connections {
        target: card.ratings
        function onSaved(error) {
            card.saving = false
            if (error === "") {
                card.editing = false
            } else if (card.snacks) {
                card.snacks.show(error)
            }
        }
    }

    Column {
        id: editor
        visible: card.editorShown
        width: parent.width
        spacing: 10
        Text { text: "Your rating"; color: "white"; font.pixelSize: 15; font.weight: 700 }
        TitleStarPicker {
            value: card.chosen
            size: 34
            picked: function(v) { card.chosen = v }
        }
        TextField {
            id: note
            objectName: "rating-note"
            width: parent.width
            placeholderText: "A one-line note (optional)"
            maximumLength: 140
            text: card.mine !== undefined && card.mine.note !== undefined ? card.mine.note : ""
            onAccepted: card.save()
        }
        PrimaryButton {
            objectName: "rating-save"
            compact: true
            label: card.saving ? "Saving…" : "Save rating"
            action: card.chosen > 0 && !card.saving ? function() { card.save() } : null
        }
    }
    Column {
        id: saved
        visible: !card.editorShown
        width: parent.width
        spacing: 8
        Text { text: "You"; color: "white"; font.pixelSize: 15; font.weight: 700 }
        Row {
            spacing: 10
            StarRow { value: card.mine !== undefined ? card.mine.stars : 0; size: 28 }
            Text {
                objectName: "my-rating-number"
                anchors.verticalCenter: parent.verticalCenter
                text: card.mine !== undefined ? RatingLook.stars(card.mine.stars) : ""
                color: "white"
                font.pixelSize: 18
                font.weight: 700
            }
        }
        Text {
            objectName: "my-rating-note"
            width: parent.width
            visible: card.mine !== undefined && card.mine.note !== undefined
            text: visible ? "“" + card.mine.note + "”" : ""
            textFormat: Text.PlainText
            font.italic: true
            color: "#FFE5E5E5"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Button {
            objectName: "rating-change"
            flat: true
            font.capitalization: Font.MixedCase
            text: "Change"
            onClicked: {
                card.chosen = card.mine.stars
                note.text = card.mine.note !== undefined ? card.mine.note : ""
                card.editing = true
            }
        }
    }
}
