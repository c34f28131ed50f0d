import QtQuick
import QtQuick.Controls
import Ombla

// Pairing this device with a TV by the six digits the TV shows. A code
// with fewer digits is refused before any request; the code goes as typed.
Column {
    id: panel
    // Run after a successful pairing.
    property var afterPairing: null
    // Offered where a camera exists: the TV's code can be scanned instead.
    property var router: null

    readonly property alias codeField: code
    readonly property alias pairing: pairing

    spacing: 14

    RemoteScreenState {
        id: pairing
        phone: true
        onPaired: {
            code.text = ""
            if (typeof panel.afterPairing === "function")
                panel.afterPairing()
        }
    }
    CameraAvailability { id: camera }

    KitIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "settings_remote"
        size: 56
        color: Theme.accent
    }
    Label {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Use your phone as a remote"
        color: "white"
        font.pixelSize: 22
        font.weight: Font.Black
    }
    Label {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "On the TV: TV mode, your profile, then \"Use your phone or laptop as a remote\" and Show a code. Type the code here."
        color: "#FFB8AFAA"
        font.pixelSize: 14
    }
    TextField {
        id: code
        objectName: "remote-code"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        placeholderText: "123 456"
        inputMethodHints: Qt.ImhDigitsOnly
        maximumLength: 7
        color: "white"
        font.pixelSize: 28
        font.bold: true
        font.letterSpacing: 6
        onAccepted: pairing.pair(text)
    }
    PrimaryButton {
        objectName: "remote-pair"
        width: parent.width
        label: pairing.pairing ? "Pairing\u2026" : "Pair"
        action: pairing.pairing ? null : function() { pairing.pair(code.text) }
    }
    SecondaryButton {
        objectName: "remote-scan"
        visible: camera.available && panel.router !== null
        width: parent.width
        label: "Scan the TV's code"
        action: function() { panel.router.push("/scan") }
    }
    Label {
        objectName: "remote-error"
        visible: pairing.error !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: pairing.error
        color: "#FFFF5A5F"
        font.pixelSize: 14
    }
}
