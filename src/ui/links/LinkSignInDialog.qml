import QtQuick
import QtQuick.Controls
import Ombla

// The new device's code sign-in: shows the code and waits for approval.
LinkDialogFrame {
    id: dialog
    property QtObject flow: null
    title: "Sign in with another device"
    onDismissed: if (flow) flow.cancel()

    Text {
        width: parent.width
        text: "On a device that's already signed in, open Settings, Sign in another device, and type this code."
        color: "#B3FFFFFF"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    TextEdit {
        objectName: "link-code-shown"
        visible: dialog.flow !== null && dialog.flow.code !== undefined
        width: parent.width
        readOnly: true
        selectByMouse: true
        horizontalAlignment: TextEdit.AlignHCenter
        text: visible ? dialog.flow.code : ""
        color: "white"
        font.pixelSize: 40
        font.weight: Font.ExtraBold
        font.letterSpacing: 10
    }
    BusyIndicator {
        objectName: "link-spinner"
        visible: dialog.flow !== null && dialog.flow.spinning
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        objectName: "link-sign-in-error"
        visible: dialog.flow !== null && dialog.flow.error !== undefined
        width: parent.width
        text: visible ? dialog.flow.error : ""
        color: "#FF5A5F"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        visible: dialog.flow !== null && dialog.flow.waiting
        width: parent.width
        text: "Waiting for approval…"
        color: "#80FFFFFF"
        font.pixelSize: 14
    }

    actions: [
        SecondaryButton {
            objectName: "link-cancel"
            label: "Cancel"
            compact: true
            action: function() { dialog.close() }
        }
    ]
}
