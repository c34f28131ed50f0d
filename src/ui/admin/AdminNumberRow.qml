import QtQuick
import QtQuick.Controls
import Ombla

// A setting that is a whole number: the label, a narrow number field that
// starts with the value and keeps what is typed, and "Save". Enter saves
// too; text that is not a whole number of 0 or more is ignored.
Item {
    id: row
    property string label: ""
    property int value: 0
    // The field's and the button's view keys: key + "-field", "-save".
    property string key: ""
    // Takes the field's text.
    property var saveAction: null

    implicitHeight: Math.max(caption.implicitHeight, field.implicitHeight)

    function _save() {
        if (typeof saveAction === "function")
            saveAction(field.text)
    }

    Text {
        id: caption
        anchors.left: parent.left
        anchors.right: field.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        color: "#FFF4EEEB"
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    TextField {
        id: field
        objectName: row.key + "-field"
        anchors.right: save.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 96
        horizontalAlignment: TextInput.AlignRight
        inputMethodHints: Qt.ImhDigitsOnly
        // Filled once, from the value the row was built with.
        Component.onCompleted: text = String(row.value)
        onAccepted: row._save()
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
