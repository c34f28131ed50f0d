import QtQuick
import QtQuick.Controls
import Ombla

// Points the camera at a QR code and hands the first app link it sees to
// the link handlers, then leaves.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "ScanScreen"
    readonly property alias scanState: scanner

    function leave() {
        if (!router)
            return
        if (router.canPop())
            router.pop()
        else
            router.go("/")
    }

    Rectangle {
        objectName: "scan-screen"
        anchors.fill: parent
        color: "black"
    }

    ScanScreenState {
        id: scanner
        onLeave: screen.leave()
    }

    ScanPreview {
        objectName: "scan-preview"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: scanner.failure === ""
        image: scanner.frame
    }
    Label {
        objectName: "scan-failure"
        visible: scanner.failure !== ""
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: scanner.failure
        color: "white"
        font.pixelSize: 16
    }
    Rectangle {
        objectName: "scan-frame"
        anchors.centerIn: parent
        width: 240
        height: 240
        radius: 18
        color: "transparent"
        border.width: 3
        border.color: Theme.accent
    }
    Label {
        objectName: "scan-message"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        lineHeight: 1.4
        text: scanner.message !== "" ? scanner.message
              : "Point at the code on your TV (to sign it in or use this phone as its remote), or at an invite."
        color: "white"
        font.pixelSize: 15
    }
    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: "black"
        KitIconButton {
            objectName: "scan-close"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            tooltip: "Close"
            size: 44
            action: function() { screen.leave() }
        }
        Label {
            x: 64
            anchors.verticalCenter: parent.verticalCenter
            text: "Scan a code"
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }
}
