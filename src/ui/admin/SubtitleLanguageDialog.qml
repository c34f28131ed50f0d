import QtQuick
import QtQuick.Controls
import Ombla

// The language of a subtitle file about to be uploaded: ask(done) gives
// done({code, forced}) with the code trimmed and lower-cased, or undefined
// when cancelled. "Upload" does nothing while the code is blank.
AdminDialog {
    id: dialog
    objectName: "sub-language-dialog"
    heading: "Which language?"
    bodyWidth: 340
    destroyOnClose: true
    onOpened: code.forceActiveFocus()

    function _upload() {
        var c = TitleMediaViews.languageCode(code.text)
        if (c === undefined)
            return
        finish({ code: c, forced: forced.checked })
    }

    Column {
        width: parent.width
        spacing: 12
        TextField {
            id: code
            objectName: "sub-language"
            width: parent.width
            placeholderText: "Language code"
            text: "en"
            onAccepted: dialog._upload()
        }
        Text {
            text: "en, th, nl…"
            textFormat: Text.PlainText
            color: "#FF857B77"
            font.pixelSize: 12
        }
        CheckBox {
            id: forced
            objectName: "sub-forced"
            text: "Forced (only foreign-language parts)"
            checked: false
        }
    }

    actions: [
        AdminTextButton {
            objectName: "sub-language-cancel"
            label: "Cancel"
            onClicked: dialog.close()
        },
        AccentButton {
            objectName: "sub-language-ok"
            label: "Upload"
            compact: true
            action: function() { dialog._upload() }
        }
    ]
}
