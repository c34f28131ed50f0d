import QtQuick
import QtQuick.Controls
import Ombla

// The latest people news, floating over every page: it leads to the people
// page and clears itself 10 s after it arrives (a newer notice starts the
// 10 s again).
Item {
    id: toast
    objectName: "people-toast"
    // Where "See" goes; the shell hands its router in.
    property var router: null

    EntryWatch { id: notice; entry: "peopleNoticeProvider" }
    readonly property bool shown: notice.hasValue && notice.value !== undefined && notice.value !== ""
    property string lastText: ""

    function clear() {
        if (notice.holder)
            notice.holder.clear()
    }
    Connections {
        target: notice
        function onUpdated() {
            clearTimer.stop()
            if (toast.shown) {
                toast.lastText = notice.value
                clearTimer.start()
            }
        }
    }
    Component.onCompleted: if (shown) { lastText = notice.value; clearTimer.start() }
    SchedulerTimer {
        id: clearTimer
        objectName: "people-toast-timer"
        interval: 10000
        onTriggered: toast.clear()
    }

    implicitWidth: panel.width
    implicitHeight: panel.height
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: panel
        objectName: "people-toast-panel"
        width: Math.min(460, row.implicitWidth + 32)
        height: row.implicitHeight + 20
        radius: 12
        color: "#FF2A2326"
        border.color: "#22FFFFFF"
        opacity: toast.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }

        Row {
            id: row
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "people"
                size: 22
                color: Theme.accent
            }
            Text {
                objectName: "people-toast-text"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 260)
                text: toast.lastText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "people-toast-see"
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: "See"
                onClicked: {
                    toast.clear()
                    if (toast.router)
                        toast.router.go("/people")
                }
            }
            KitIconButton {
                objectName: "people-toast-close"
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: "Close"
                action: function() { toast.clear() }
            }
        }
    }
}
