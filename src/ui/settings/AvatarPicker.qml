import QtQuick
import QtQuick.Controls
import Ombla

// The chooser of the signed-in user's picture: the built-in presets, one
// tab per avatar pack of the server, and an upload of one's own photo. It
// saves nothing itself: a choice runs `pick(value)`, the upload button
// runs `upload()`. Nothing is chosen while busy, nor the picture already
// in use.
Column {
    id: picker
    property string current: ""
    property bool busy: false
    property var pick: function(value) {}
    property var upload: function() {}
    // The selected tab; a tab whose pack is gone shows the presets.
    property string tab: "presets"

    readonly property var packs: packsWatch.value
    readonly property var tabs: AvatarTabs.tabs(packs)
    readonly property string shownTab: AvatarTabs.shown(tab, packs)
    readonly property var packChoices: AvatarTabs.choices(packs, shownTab)

    spacing: 12

    EntryWatch { id: packsWatch; entry: "avatarPacksProvider" }

    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: picker.tabs
            delegate: Rectangle {
                readonly property bool selected: picker.shownTab === modelData.id
                objectName: "avatar-tab-" + modelData.id
                width: tabLabel.implicitWidth + 24
                height: 30
                radius: 15
                color: selected ? "white" : "#1AFFFFFF"
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Label {
                    id: tabLabel
                    anchors.centerIn: parent
                    text: modelData.label
                    textFormat: Text.PlainText
                    color: parent.selected ? "#FF14100F" : "white"
                    font.pixelSize: 13
                    font.weight: parent.selected ? Font.Bold : Font.Normal
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: picker.tab = modelData.id
                }
            }
        }
    }

    // A round choice of one avatar value, ringed in white when it is the
    // current picture.
    component Choice: Item {
        id: choice
        property string value: ""
        property string picture: ""
        property string label: ""
        property bool selected: false
        readonly property bool choosable: !picker.busy && !selected
        width: 52
        height: 52
        ToolTip.visible: hover.containsMouse
        ToolTip.text: label
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: selected
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: choice.selected ? 2 : 0
            border.color: "white"
        }
        UserAvatar {
            anchors.centerIn: parent
            size: 44
            name: choice.label
            avatar: choice.picture === "" ? choice.value : ""
            picture: choice.picture
            opacity: picker.busy ? 0.5 : 1
        }
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            enabled: true
            cursorShape: choice.choosable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (choice.choosable) picker.pick(choice.value)
        }
    }

    Item {
        width: parent.width
        height: Math.max(presets.visible ? presets.implicitHeight : 0,
                         pack.visible ? pack.implicitHeight : 0,
                         uploadPane.visible ? uploadPane.implicitHeight : 0)

        Flow {
            id: presets
            objectName: "presets"
            width: parent.width
            spacing: 10
            visible: opacity > 0
            opacity: picker.shownTab === "presets" ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Repeater {
                model: KitRules.avatarPresets()
                delegate: Choice {
                    objectName: "avatar-choice-" + modelData.id
                    value: "preset:" + modelData.id
                    label: modelData.label
                    selected: value === picker.current
                }
            }
        }

        Flow {
            id: pack
            objectName: picker.shownTab.indexOf("pack:") === 0 ? picker.shownTab : ""
            width: parent.width
            spacing: 10
            visible: opacity > 0
            opacity: picker.shownTab.indexOf("pack:") === 0 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Repeater {
                model: picker.packChoices
                delegate: Choice {
                    objectName: "pack-avatar-" + modelData.id
                    value: modelData.value
                    picture: modelData.url
                    label: modelData.label
                    selected: modelData.url === picker.current
                }
            }
        }

        Row {
            id: uploadPane
            objectName: "upload"
            spacing: 12
            visible: opacity > 0
            opacity: picker.shownTab === "upload" ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            SecondaryButton {
                objectName: "avatar-upload"
                label: "Upload photo…"
                icon: "upload"
                compact: true
                action: picker.busy ? null : function() { picker.upload() }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "A JPEG, PNG, WebP or GIF under 15 MB."
                color: "#FF9C928D"
                font.pixelSize: 12
            }
        }
    }
}
