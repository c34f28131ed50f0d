import QtQuick
import QtQuick.Controls
import Ombla

// A labelled text field of the admin forms: the label over the field, the
// hint inside it while it is empty. A secret field shows bullets and tells
// the input method to keep what is typed to itself.
Column {
    id: root
    property string label: ""
    property string hint: ""
    property bool secret: false
    // The field's view key.
    property string key: ""
    property alias text: field.text
    property bool enabled_: true
    readonly property alias field: field

    spacing: 4
    Text {
        width: root.width
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFB8AFAA"
        font.pixelSize: 12
        font.weight: 600
    }
    TextField {
        id: field
        objectName: root.key
        width: root.width
        enabled: root.enabled_
        placeholderText: root.hint
        echoMode: root.secret ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: root.secret ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                                      : Qt.ImhNone
    }
}
