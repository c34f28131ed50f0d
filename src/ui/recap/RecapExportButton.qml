import QtQuick
import QtQuick.Controls
import Ombla

// The recap's "Save pictures" pill: a click picks a folder and saves the
// year's picture cards into a new folder there; the outcome shows in the
// label for a few seconds.
Rectangle {
    id: pill
    objectName: "recap-export"
    property var recap
    property string title: ""
    property var people: []
    property var badges: []
    readonly property RecapExport exporter: saver

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 16
    radius: 999
    color: "#33FFFFFF"
    border.width: 1
    border.color: "#55FFFFFF"

    RecapExport {
        id: saver
        recap: pill.recap
        title: pill.title
        people: pill.people
        badges: pill.badges
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            ProgressRing {
                objectName: "recap-export-spinner"
                visible: saver.busy
                anchors.centerIn: parent
                width: 16
                height: 16
                strokeWidth: 2
                color: "white"
                spinning: true
                RotationAnimator on rotation {
                    running: saver.busy
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            KitIcon {
                visible: !saver.busy
                anchors.centerIn: parent
                name: "download"
                size: 18
                color: "white"
            }
        }
        Text {
            objectName: "recap-export-label"
            anchors.verticalCenter: parent.verticalCenter
            text: saver.busy ? "Saving…" : (saver.message !== "" ? saver.message : "Save pictures")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.weight: 700
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: !saver.busy
        cursorShape: saver.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: saver.start()
    }
    ToolTip.visible: mouse.containsMouse
    ToolTip.text: "Save the year as pictures, for stories and chats"
    ToolTip.delay: Theme.data.tooltipDelayMs
}
