import QtQuick
import QtQuick.Controls
import Ombla

// The settings' Looks section: the app's colour theme, accent colour and
// icon. What it shows is the look in force; a choice saves the look, which
// recolours the app and, for the icon, changes the window's icon at once.
Column {
    id: section
    objectName: "looks"

    EntryWatch { id: inForce; entry: "appLookProvider" }
    EntryWatch { id: saved; entry: "savedLookProvider" }
    readonly property var look: inForce.hasValue ? inForce.value : null
    readonly property var accent: {
        var all = LooksChoices.accents()
        for (var i = 0; i < all.length; ++i)
            if (look && all[i].name === look.accent)
                return all[i]
        return all[0]
    }
    function choose(change) {
        if (saved.holder)
            saved.holder.updateLook(change)
    }

    // A choice's frame: a button with its label and state, and a ring
    // 2 wide around the content, white when selected.
    component Choice: Item {
        id: choice
        property string label: ""
        property bool selected: false
        property bool round: false
        property var action: null
        default property alias content: holder.data
        implicitWidth: holder.childrenRect.width + 8
        implicitHeight: holder.childrenRect.height + 8
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: selected
        Rectangle {
            anchors.fill: parent
            radius: choice.round ? width / 2 : 9
            color: "transparent"
            border.width: 2
            border.color: choice.selected ? "white" : "transparent"
        }
        Item {
            id: holder
            x: 4
            y: 4
            width: childrenRect.width
            height: childrenRect.height
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (choice.action) choice.action()
        }
    }

    SettingsOptionTile {
        objectName: "looks-theme"
        width: section.width
        icon: "palette"
        title: "App theme"
        body: Component {
            Flow {
                spacing: 12
                Repeater {
                    model: LooksChoices.themes()
                    delegate: Choice {
                        required property var modelData
                        objectName: "look-theme-" + modelData.name
                        label: modelData.label + " theme"
                        selected: section.look !== null && section.look.theme === modelData.name
                        action: function() { section.choose({theme: modelData.name}) }
                        Column {
                            spacing: 6
                            Rectangle {
                                width: 108
                                height: 64
                                radius: 6
                                color: modelData.background
                                border.width: 1
                                border.color: "#22FFFFFF"
                                Rectangle {
                                    x: 8; y: 8
                                    width: parent.width - 16
                                    height: 20
                                    radius: 3
                                    color: modelData.bar
                                }
                                Rectangle {
                                    objectName: "look-theme-pill"
                                    x: 8
                                    y: parent.height - 8 - 12
                                    width: 34
                                    height: 12
                                    radius: 2
                                    color: section.accent.color1
                                }
                                Rectangle {
                                    x: 8 + 34 + 6
                                    y: parent.height - 8 - 12
                                    width: parent.width - 16 - 34 - 6
                                    height: 12
                                    radius: 2
                                    color: modelData.lowerBar
                                }
                            }
                            Text {
                                text: modelData.label
                                textFormat: Text.PlainText
                                color: section.look && section.look.theme === modelData.name ? "white" : "#FFB8AFAA"
                                font.pixelSize: 13
                                font.weight: 600
                            }
                        }
                    }
                }
            }
        }
    }
    SettingsOptionTile {
        objectName: "looks-accent"
        width: section.width
        icon: "colorize"
        title: "Accent colour"
        body: Component {
            Flow {
                spacing: 12
                Repeater {
                    model: LooksChoices.accents()
                    delegate: Choice {
                        id: dot
                        required property var modelData
                        objectName: "look-accent-" + modelData.name
                        label: modelData.label + " accent"
                        round: true
                        selected: section.look !== null && section.look.accent === modelData.name
                        action: function() { section.choose({accent: modelData.name}) }
                        ToolTip.visible: dotMouse.containsMouse
                        ToolTip.text: modelData.label
                        ToolTip.delay: Theme.data.tooltipDelayMs
                        Rectangle {
                            width: 30
                            height: 30
                            radius: 15
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: dot.modelData.color3 }
                                GradientStop { position: 0.45; color: dot.modelData.color1 }
                                GradientStop { position: 1; color: dot.modelData.color5 }
                            }
                            rotation: 45
                            KitIcon {
                                objectName: "look-accent-check"
                                anchors.centerIn: parent
                                rotation: -45
                                visible: dot.selected
                                name: "check"
                                size: 18
                                color: "#FF0B0809"
                            }
                            MouseArea {
                                id: dotMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                acceptedButtons: Qt.NoButton
                            }
                        }
                    }
                }
            }
        }
    }
    SettingsOptionTile {
        objectName: "looks-icon"
        width: section.width
        icon: "apps"
        title: "App icon"
        subtitle: "Shown in the Dock or taskbar while Ombla is open."
        body: Component {
            Flow {
                spacing: 12
                Repeater {
                    model: LooksChoices.icons()
                    delegate: Choice {
                        required property var modelData
                        objectName: "look-icon-" + modelData.name
                        label: modelData.label + " icon"
                        selected: section.look !== null && section.look.icon === modelData.name
                        action: function() { section.choose({icon: modelData.name}) }
                        Column {
                            spacing: 6
                            Item {
                                width: 64
                                height: 64
                                Image {
                                    anchors.fill: parent
                                    anchors.margins: modelData.inset
                                    source: modelData.picture
                                    sourceSize: Qt.size(128, 128)
                                    fillMode: Image.PreserveAspectFit
                                    smooth: true
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                color: section.look && section.look.icon === modelData.name ? "white" : "#FFB8AFAA"
                                font.pixelSize: 13
                                font.weight: 600
                            }
                        }
                    }
                }
            }
        }
    }
}
