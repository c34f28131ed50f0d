import QtQuick
import QtQuick.Controls
import Ombla

// The top bar's year menu: a pill with the year shown, opening the years
// that have a recap, newest first.
Item {
    id: picker
    objectName: "recap-year"
    property int year: 0
    property var years: []
    signal picked(int year)
    readonly property alias menu: menu

    implicitWidth: pill.width
    implicitHeight: pill.height

    Rectangle {
        id: pill
        width: row.implicitWidth + 28
        height: row.implicitHeight + 16
        radius: height / 2
        color: "#33FFFFFF"
        border.width: 1
        border.color: "#55FFFFFF"
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: String(picker.year)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: 800
            }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "expand_more"
                size: 20
                color: "white"
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            // The pill sits at the window's right: the menu hangs from its
            // right edge, 44 below its top.
            onClicked: menu.popup(pill, pill.width - menu.width, 44)
        }
        ToolTip.visible: mouse.containsMouse && !menu.visible
        ToolTip.text: "Pick a year"
        ToolTip.delay: Theme.data.tooltipDelayMs
    }

    Menu {
        id: menu
        objectName: "recap-year-menu"
        margins: 8
        Repeater {
            model: picker.years
            MenuItem {
                required property var modelData
                objectName: "recap-year-" + modelData
                height: 48
                text: String(modelData)
                font.weight: Number(modelData) === picker.year ? 800 : 500
                onTriggered: picker.picked(Number(modelData))
            }
        }
    }
}
