import QtQuick
import QtQuick.Controls
import Ombla

// One connected person, with the chips and the menu of what the user can
// do about them. A demo connection has no menu.
PersonRow {
    id: row
    property var connection: null
    property int connectionCount: 0
    property bool relationships: false
    // menu(value, connection): the page runs the chosen entry.
    property var menuHandler: null
    readonly property var entries: PeopleRules.menu(connection, connectionCount, relationships)

    objectName: "connection-" + connection.user.id
    name: connection.user.name
    avatar: connection.user.avatar !== undefined ? connection.user.avatar : ""
    subtitle: "@" + connection.username
    chips: Component {
        Row {
            spacing: 8
            PartnerChip { visible: row.connection.partner }
            LabelChip {
                visible: row.connection.label !== undefined
                label: row.connection.label !== undefined ? row.connection.label : null
            }
            PeopleChip {
                objectName: "muted-chip"
                visible: !row.connection.following
                text: "Muted"
                chipColor: "#FF857B77"
            }
        }
    }
    trailing: Component {
        KitIconButton {
            objectName: "connection-menu-" + row.connection.user.id
            visible: row.entries.length > 0
            icon: "more_horiz"
            tooltip: "More"
            action: function() { menu.popup() }
            Menu {
                id: menu
                objectName: "connection-menu-list-" + row.connection.user.id
                Repeater {
                    model: row.entries
                    MenuItem {
                        required property var modelData
                        objectName: "connection-menu-item-" + modelData.value
                        text: modelData.text
                        onTriggered: if (typeof row.menuHandler === "function")
                                         row.menuHandler(modelData.value, row.connection)
                    }
                }
            }
        }
    }
}
