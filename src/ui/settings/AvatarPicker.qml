import QtQuick
import QtQuick.Controls
import Ombla

// The chooser of the signed-in user's picture: the built-in presets and an
// upload of one's own photo. It saves nothing itself: a choice runs
// `pick(value)`, the upload button runs `upload()`. Nothing is chosen
// while busy, nor the picture already in use.
Column {
    id: picker
    property string current: ""
    property bool busy: false
    property var pick: function(value) {}
    property var upload: function() {}
    property string tab: "presets"

    spacing: 12

    Row {
        spacing: 8
        Repeater {
            model: [{ id: "presets", label: "Presets" }, { id: "upload", label: "Upload photo" }]
            delegate: Rectangle {
                readonly property bool selected: picker.tab === modelData.id
                objectName: "avatar-tab-" + modelData.id
                width: tabLabel.implicitWidth + 24
                height: 30
                radius: 15
                color: selected ? "#FF3A2A2D" : "transparent"
                border.color: selected ? Theme.slot(7) : "#FF3A3134"
                Label {
                    id: tabLabel
                    anchors.centerIn: parent
                    text: modelData.label
                    color: "#FFF4EEEB"
                    font.pixelSize: 13
                }
                MouseArea { anchors.fill: parent; onClicked: picker.tab = modelData.id }
            }
        }
    }

    Flow {
        visible: picker.tab === "presets"
        width: parent.width
        spacing: 10
        Repeater {
            model: KitRules.avatarPresets()
            delegate: Item {
                readonly property string value: "preset:" + modelData.id
                readonly property bool selected: value === picker.current
                readonly property bool choosable: !picker.busy && !selected
                objectName: "avatar-choice-" + modelData.id
                width: 52
                height: 52
                ToolTip.visible: hover.containsMouse
                ToolTip.text: modelData.label
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: parent.selected ? 2 : 0
                    border.color: "white"
                }
                UserAvatar {
                    anchors.centerIn: parent
                    size: 44
                    name: modelData.label
                    avatar: parent.value
                    opacity: picker.busy ? 0.5 : 1
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: parent.choosable
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: picker.pick(parent.value)
                }
            }
        }
    }

    Column {
        visible: picker.tab === "upload"
        spacing: 8
        SecondaryButton {
            objectName: "avatar-upload"
            label: "Upload photo…"
            compact: true
            action: picker.busy ? null : function() { picker.upload() }
        }
        Label {
            text: "A JPEG, PNG, WebP or GIF under 15 MB."
            color: "#FF9C928D"
            font.pixelSize: 12
        }
    }
}
