import QtQuick
import QtQuick.Controls
import Ombla

// A setting that is a short text: the label, a field that starts with the
// text, shows the hint when empty and takes at most `maxLength` characters
// (no counter), and "Save". Enter saves too.
Item {
    id: row
    property string label: ""
    property string value: ""
    property string hint: ""
    property int maxLength: 40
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
        width: 180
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
        anchors.left: caption.right
        anchors.leftMargin: 16
        anchors.right: save.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: row.hint
        Component.onCompleted: text = row.value
        // Characters as the user sees them: a pair of UTF-16 halves counts
        // once and is never cut in two.
        onTextEdited: {
            var kept = AdminSettingsViews.clip(text, row.maxLength)
            if (kept !== text)
                text = kept
        }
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
