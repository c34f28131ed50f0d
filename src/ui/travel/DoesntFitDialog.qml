import QtQuick
import QtQuick.Controls
import Ombla

// "That doesn't fit": why a pick has no room and, when the server named a
// smaller version, the offer to take it. Only "Pick the ..." answers yes.
Dialog {
    id: dialog
    objectName: "doesnt-fit-dialog"
    property string text: ""
    property string takeLabel: ""
    // A TripDialogAnswer.
    property var answer: null
    property bool _take: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    modal: true
    title: "That doesn't fit"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        if (answer)
            answer.give(_take)
        destroy()
    }

    Label {
        objectName: "doesnt-fit-text"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.text
    }
    footer: Row {
        padding: 12
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button {
            objectName: "take-smaller"
            visible: dialog.takeLabel !== ""
            text: dialog.takeLabel
            highlighted: true
            onClicked: { dialog._take = true; dialog.close() }
        }
        Button { objectName: "doesnt-fit-ok"; text: "OK"; flat: dialog.takeLabel !== ""; onClicked: dialog.close() }
    }
}
