import QtQuick
import Ombla

// A panel of profile rows with a thin divider between two rows, starting
// past the rows' icons; nothing at all for no rows. Each row is
// {icon, title, id, action, count}.
Item {
    id: group
    property var rows: []

    implicitHeight: rows.length > 0 ? panel.height + 16 : 0
    visible: rows.length > 0

    Rectangle {
        id: panel
        width: group.width
        height: column.implicitHeight
        radius: 12
        color: Theme.surface
        clip: true
        Column {
            id: column
            width: parent.width
            Repeater {
                model: group.rows
                delegate: Column {
                    width: column.width
                    Rectangle {
                        visible: index > 0
                        x: 54
                        width: parent.width - x
                        height: 1
                        color: Theme.divider
                    }
                    ProfileItem {
                        width: parent.width
                        icon: modelData.icon
                        title: modelData.title
                        rowId: modelData.id !== undefined ? modelData.id : ""
                        action: modelData.action !== undefined ? modelData.action : null
                        count: modelData.count !== undefined ? modelData.count : 0
                    }
                }
            }
        }
    }
}
