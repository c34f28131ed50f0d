import QtQuick
import QtQuick.Controls
import Ombla

// Approving a new device's sign-in by its code, on a signed-in device.
LinkDialogFrame {
    id: dialog
    property QtObject flow: null
    readonly property bool known: flow !== null && flow.deviceName !== undefined
    readonly property bool approved: flow !== null && flow.approved
    title: "Sign in another device"
    onDismissed: if (flow) flow.cancel()

    Text {
        objectName: "link-approved"
        visible: dialog.approved
        width: parent.width
        text: visible ? dialog.flow.doneLine : ""
        color: "white"
        font.pixelSize: 16
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        visible: !dialog.approved && !dialog.known
        width: parent.width
        text: "On the new device, choose \"Sign in with another device\" and type its code here."
        color: "#B3FFFFFF"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    TextField {
        id: codeField
        objectName: "link-code"
        visible: !dialog.approved && !dialog.known
        width: parent.width
        placeholderText: "123456"
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        font.pixelSize: 24
        font.letterSpacing: 6
        focus: true
        text: dialog.flow ? dialog.flow.code : ""
        onTextEdited: if (dialog.flow) dialog.flow.code = text
        onAccepted: if (dialog.flow) dialog.flow.submitCode()
        Component.onCompleted: forceActiveFocus()
    }
    Text {
        objectName: "link-question"
        visible: !dialog.approved && dialog.known
        width: parent.width
        text: visible ? dialog.flow.question : ""
        color: "white"
        font.pixelSize: 16
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        objectName: "link-approve-error"
        visible: dialog.flow !== null && dialog.flow.error !== undefined
        width: parent.width
        text: visible ? dialog.flow.error : ""
        color: "#FF5A5F"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    actions: [
        SecondaryButton {
            objectName: "link-cancel"
            visible: !dialog.approved
            label: "Cancel"
            compact: true
            action: function() { dialog.close() }
        },
        PrimaryButton {
            objectName: "link-next"
            visible: !dialog.approved
            label: dialog.flow ? dialog.flow.nextLabel : "Next"
            compact: true
            action: dialog.flow && !dialog.flow.busy ? function() { dialog.flow.next() } : null
        },
        PrimaryButton {
            objectName: "link-done"
            visible: dialog.approved
            label: "Done"
            compact: true
            action: function() { if (dialog.flow) dialog.flow.done(); dialog.close() }
        }
    ]
}
