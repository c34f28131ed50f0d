import QtQuick
import QtQuick.Controls
import Ombla

// A tall single-line field with a leading icon. Typed text goes only into
// `text` (the caller's controller binds it); the keyboard action calls the
// submit action when one is given. The length counter is never shown.
Column {
    id: field
    property alias text: input.text
    property string label: ""
    property string hint: ""
    property string helper: ""
    property string icon: ""
    property bool obscured: false
    property bool autofocus: false
    property var autofillHints: []
    property var submitAction: null
    property Component trailing: null
    property int maximumLength: 32767
    property bool upperCase: false
    // "text", "url", "email", "number" or "" for plain text.
    property string keyboard: ""
    readonly property alias input: input
    readonly property bool hasFocus: input.activeFocus

    width: parent ? parent.width : 320
    spacing: 6

    function submit() {
        if (typeof submitAction === "function")
            submitAction()
        else
            input.nextItemInFocusChain(true).forceActiveFocus()
    }

    Rectangle {
        id: box
        width: field.width
        height: 58
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: input.activeFocus ? 1.4 : 1
        border.color: input.activeFocus ? "#FFFFB53D" : Qt.rgba(1, 1, 1, 0.10)

        KitIcon {
            id: lead
            visible: field.icon !== ""
            name: field.icon
            size: 20
            color: "#FF857B77"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: labelText
            x: input.x
            y: input.text.length > 0 || input.activeFocus ? 8 : (box.height - height) / 2
            text: field.label
            textFormat: Text.PlainText
            color: input.activeFocus ? "#FFFFB53D" : "#FF9A908B"
            font.pixelSize: input.text.length > 0 || input.activeFocus ? 12 : 15
            Behavior on y { NumberAnimation { duration: 120 } }
        }
        TextInput {
            id: input
            x: lead.visible ? 48 : 16
            y: field.label !== "" ? 26 : (box.height - height) / 2
            width: box.width - x - (trailingLoader.item ? trailingLoader.width + 12 : 16)
            clip: true
            focus: field.autofocus
            color: "#FFF8F2EE"
            selectionColor: "#66FFB53D"
            selectedTextColor: "white"
            font.pixelSize: 15
            maximumLength: field.maximumLength
            echoMode: field.obscured ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            inputMethodHints: (field.upperCase ? Qt.ImhUppercaseOnly : Qt.ImhNone)
                              | (field.obscured ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText)
                                                : Qt.ImhNone)
                              | (field.keyboard === "url" ? Qt.ImhUrlCharactersOnly
                                 : field.keyboard === "email" ? Qt.ImhEmailCharactersOnly
                                 : field.keyboard === "number" ? Qt.ImhDigitsOnly : Qt.ImhNone)
            EnterKey.type: typeof field.submitAction === "function" ? Qt.EnterKeyGo : Qt.EnterKeyNext
            onAccepted: field.submit()
            Accessible.name: field.label
            Text {
                visible: input.text.length === 0 && input.activeFocus && field.hint !== ""
                text: field.hint
                textFormat: Text.PlainText
                color: "#FF6F6661"
                font.pixelSize: 15
            }
        }
        Loader {
            id: trailingLoader
            sourceComponent: field.trailing
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        visible: field.helper !== ""
        width: field.width
        leftPadding: 4
        text: field.helper
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FF857B77"
        font.pixelSize: 12
    }
}
