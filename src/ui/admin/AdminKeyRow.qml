import QtQuick
import QtQuick.Controls
import Ombla

// An API key of an outside service. The server never sends a key back, so
// the field starts empty and shows only dots; "Save" sends what was typed
// and empties the field once the write is over, whatever came of it.
Item {
    id: row
    property string label: ""
    // The JSON key the key is written under.
    property string jsonKey: ""
    property bool isSet: false
    // The page's item, for the snack bar.
    property var context: null
    readonly property string key: "api-key-" + jsonKey

    implicitHeight: Math.max(field.implicitHeight, save.implicitHeight)

    function _save() {
        if (field.text.trim() === "")
            return
        var typed = field
        AdminSettingsActions.saveKey(row.context, row.jsonKey, row.label, typed.text).then(function() {
            if (typed)
                typed.text = ""
        })
    }

    Text {
        id: caption
        anchors.left: parent.left
        width: 130
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFF4EEEB"
        font.pixelSize: 15
    }
    Text {
        id: setMark
        objectName: row.key + "-set"
        anchors.left: caption.right
        width: 56
        anchors.verticalCenter: parent.verticalCenter
        text: row.isSet ? "set ✓" : ""
        color: "#FF6FF0D2"
        font.pixelSize: 13
        font.weight: 600
    }
    TextField {
        id: field
        objectName: row.key + "-field"
        anchors.left: setMark.right
        anchors.right: save.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        echoMode: TextInput.Password
        // A pasted key arrives as it is: no predictions, no capitals, and
        // the input method treats it as secret.
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        placeholderText: row.isSet ? "Replace the key" : "Paste the key"
        // Enter does nothing here: only "Save" sends a key.
    }
    Button {
        id: save
        objectName: row.key + "-save"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        text: "Save"
        onClicked: row._save()
    }
}
