import QtQuick
import QtQuick.Controls
import Ombla

// The offline pill, and "Back online" for a moment after the connection
// returns; nothing while online.
Item {
    id: banner
    readonly property alias state: model
    readonly property string identity: model.identity
    implicitHeight: identity === "none" ? 0 : pillItem.implicitHeight + 6
    height: implicitHeight
    clip: false

    OfflineBannerState { id: model }

    property real pulse: 1.0
    SequentialAnimation on pulse {
        running: banner.identity === "offline"
        loops: Animation.Infinite
        NumberAnimation { from: 1.0; to: 0.35; duration: 1400 }
        NumberAnimation { from: 0.35; to: 1.0; duration: 1400 }
    }

    ShellPill {
        id: pillItem
        objectName: "pill-" + banner.identity
        y: 6
        width: parent.width
        visible: banner.identity !== "none"
        opacity: visible ? 1 : 0
        title: banner.identity === "offline" ? "You're offline" : "Back online"
        message: banner.identity === "offline" ? "Your downloads still play. Connect to download more." : ""
        Behavior on opacity { NumberAnimation { duration: 380; easing.type: Easing.OutBack } }
        icon: Text {
            text: banner.identity === "offline" ? "\u26A0" : "\u2713"
            color: banner.identity === "offline" ? "#FFFFB4A9" : "#FF6FF0D2"
            opacity: banner.identity === "offline" ? banner.pulse : 1.0
            font.pixelSize: 16
        }
        action: Button {
            objectName: "retryButton"
            visible: banner.identity === "offline"
            enabled: !model.retrying
            flat: true
            text: model.retrying ? "" : "Retry"
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                running: model.retrying
                visible: running
            }
            background: Rectangle { radius: height / 2; color: Qt.rgba(1, 1, 1, 0.08) }
            onClicked: model.retry()
        }
    }
}
