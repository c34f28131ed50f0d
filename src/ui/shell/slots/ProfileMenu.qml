import QtQuick
import QtQuick.Controls
import Ombla

// The account menu at the right end of the top bar: the user's avatar with
// the people dot and a drop-down arrow; its list opens the profile and
// holds the account-wide commands. The entries are read as the menu opens.
Item {
    id: menuButton
    objectName: "profile-menu"
    // Replaces the page; opens a page on top of the current one.
    signal go(string location)
    signal openOnTop(string location)

    readonly property alias model: account
    readonly property alias list: popup
    property var entries: []

    implicitWidth: face.implicitWidth
    implicitHeight: 40

    ProfileMenuState { id: account }
    EntryWatch { id: tvMode; entry: "tvModeProvider" }

    function open() {
        entries = account.entries(UpdateActions.updateMenuEntry())
        popup.open()
    }
    function choose(value) {
        popup.close()
        switch (value) {
        case "profile": go("/profile"); break
        case "settings": go("/settings"); break
        case "admin": openOnTop("/admin"); break
        case "update": UpdateActions.menuChosen(value); break
        case "tv": if (tvMode.holder) tvMode.holder.enterTv(); break
        case "signout": account.signOut(); break
        }
    }

    Row {
        id: face
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Item {
            width: 34
            height: 34
            anchors.verticalCenter: parent.verticalCenter
            UserAvatar {
                anchors.fill: parent
                size: 34
                name: account.name
                avatar: account.avatar
            }
            CountDot {
                objectName: "people-dot"
                visible: account.peopleDot
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.rightMargin: -2
                anchors.topMargin: -2
            }
        }
        KitIcon {
            name: "arrow_drop_down"
            size: 22
            color: buttonMouse.containsMouse ? "white" : "#FFE5E5E5"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: buttonMouse
        objectName: "profile-menu-button"
        // A press on the button while the list is shown closes the list
        // (a press outside it) and must not open it again.
        property bool wasOpen: false
        anchors.fill: face
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: wasOpen = popup.visible
        onClicked: if (!wasOpen) menuButton.open()
    }
    ToolTip.visible: buttonMouse.containsMouse && !popup.opened
    ToolTip.text: "Account"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Account"

    Popup {
        id: popup
        objectName: "profile-menu-list"
        y: menuButton.height + 6
        x: menuButton.width - width
        width: 280
        padding: 6
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            color: Theme.slot(2)
            radius: 10
            border.width: 1
            border.color: "#22FFFFFF"
        }
        contentItem: Column {
            spacing: 0
            Repeater {
                model: menuButton.entries
                delegate: Item {
                    readonly property var entry: modelData
                    readonly property string kind: entry.value === "" ? "divider"
                                                   : entry.value === "profile" ? "profile"
                                                   : entry.value === "update" ? "update" : "plain"
                    width: popup.availableWidth
                    implicitHeight: kind === "divider" ? 9 : kind === "profile" ? 56
                                  : kind === "update" ? 48 : 40
                    Rectangle {
                        visible: parent.kind === "divider"
                        width: parent.width
                        height: 1
                        y: 4
                        color: Theme.divider
                    }
                    ProfileMenuEntry {
                        objectName: parent.kind === "profile" ? "menu-profile" : ""
                        visible: parent.kind === "profile"
                        anchors.fill: parent
                        account: menuButton.model
                        onChosen: menuButton.choose("profile")
                    }
                    Rectangle {
                        objectName: parent.kind !== "plain" && parent.kind !== "update" ? ""
                                    : entry.value === "tv" ? "menu-tv-mode" : "menu-" + entry.value
                        visible: parent.kind === "plain" || parent.kind === "update"
                        anchors.fill: parent
                        radius: 6
                        color: entryMouse.containsMouse ? "#1FFFFFFF" : "transparent"
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: entry.label
                        MenuRow {
                            x: 12
                            visible: parent.parent.kind === "plain"
                            anchors.verticalCenter: parent.verticalCenter
                            icon: entry.icon
                            label: entry.label
                        }
                        // The ready update: its mark in the update colour and
                        // one semi-bold line, cut short when long.
                        Row {
                            x: 12
                            width: parent.width - 24
                            visible: parent.parent.kind === "update"
                            spacing: 12
                            anchors.verticalCenter: parent.verticalCenter
                            UpdateArrowIcon {
                                size: 20
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                objectName: "menu-update-label"
                                width: parent.width - 32
                                text: entry.label
                                textFormat: Text.PlainText
                                color: "#FFF4EEEB"
                                font.pixelSize: 14
                                font.weight: 600
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        MouseArea {
                            id: entryMouse
                            anchors.fill: parent
                            enabled: parent.visible
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: menuButton.choose(entry.value)
                        }
                    }
                }
            }
        }
    }
}
