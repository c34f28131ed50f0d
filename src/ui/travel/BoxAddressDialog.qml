import QtQuick
import QtQuick.Controls
import Ombla

// "The box's address": one field for the address the box shows. Add
// answers the field's text, Cancel answers nothing.
Dialog {
    id: dialog
    objectName: "box-address-dialog"
    // The text, or undefined for Cancel (also Escape or a press outside).
    signal answered(var text)
    property bool _added: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    title: "The box's address"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    TextField {
        id: field
        objectName: "box-manual-address"
        width: parent.width
        placeholderText: "192.168.8.20:8443"
        focus: true
        onAccepted: dialog._add()
    }
    footer: Row {
        padding: 12
        spacing: 8
        Button {
            objectName: "box-address-cancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "box-address-add"
            text: "Add"
            onClicked: dialog._add()
        }
    }

    function _add() {
        _added = true
        close()
    }
    onOpened: field.forceActiveFocus()
    onClosed: {
        answered(_added ? field.text : undefined)
        destroy()
    }
}
