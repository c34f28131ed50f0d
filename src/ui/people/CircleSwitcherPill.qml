import QtQuick
import QtQuick.Controls
import Ombla

// Whose world the page shows, and the menu that switches it: a circle, one
// connection, a picked group, the default view or the circle settings.
// Nothing at all while the switcher is not worth showing.
Item {
    id: pill
    objectName: "circle-switcher"
    property bool compact: false
    property string defaultLabel: ""
    // Where "Manage circles…" goes; a router with replace(), else go().
    property var router: null

    CircleSwitcher { id: switcher; defaultLabel: pill.defaultLabel }
    readonly property color tint: switcher.withPeople ? Theme.accent : switcher.tint

    visible: switcher.shown
    implicitWidth: switcher.shown ? face.width : 0
    implicitHeight: switcher.shown ? face.height : 0
    width: implicitWidth
    height: implicitHeight

    function choose(value) {
        var next = switcher.choose(value)
        if (next === "manage") {
            if (router && typeof router.replace === "function")
                router.replace("/settings")
            else if (router)
                router.go("/settings")
        } else if (next === "pick") {
            pickDialog.pick(switcher.connections, switcher.pickedIds, function(ids) {
                if (ids && ids.length > 0)
                    switcher.pick(ids)
            })
        }
    }

    Rectangle {
        id: face
        width: row.implicitWidth + (pill.compact ? 20 : 28)
        height: pill.compact ? 30 : 38
        radius: height / 2
        color: Qt.rgba(pill.tint.r, pill.tint.g, pill.tint.b, 0.16)
        border.width: 1
        border.color: Qt.rgba(pill.tint.r, pill.tint.g, pill.tint.b, 0.55)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Text {
                objectName: "circle-current"
                anchors.verticalCenter: parent.verticalCenter
                text: switcher.label
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: pill.compact ? 13 : 15
                font.weight: Font.Bold
            }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "expand_more"
                size: pill.compact ? 16 : 20
                color: "white"
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                menu.entries = switcher.entries
                menu.popup(face, 0, face.height + 4)
            }
        }
        ToolTip.visible: mouse.containsMouse
        ToolTip.text: switcher.tooltip
        ToolTip.delay: Theme.data.tooltipDelayMs
    }

    Menu {
        id: menu
        objectName: "circle-switcher-menu"
        // Built when it opens, from the values the pill was last built with.
        property var entries: []
        Repeater {
            model: menu.entries
            MenuItem {
                required property var modelData
                objectName: modelData.id
                text: modelData.text
                topPadding: modelData.dividerBefore ? 10 : 6
                onTriggered: pill.choose(modelData.value)
                contentItem: Row {
                    spacing: 8
                    Text {
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                    Text {
                        visible: modelData.members >= 0
                        text: modelData.members
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 13
                    }
                    KitIcon {
                        objectName: modelData.id + "-check"
                        visible: modelData.ticked
                        name: "check"
                        size: 16
                        color: Theme.accent
                    }
                }
                Rectangle {
                    visible: modelData.dividerBefore
                    anchors.top: parent.top
                    width: parent.width
                    height: 1
                    color: "#22FFFFFF"
                }
            }
        }
    }

    PickPeopleDialog { id: pickDialog }
}
