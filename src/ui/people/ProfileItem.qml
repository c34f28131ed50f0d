import QtQuick
import QtQuick.Controls
import Ombla

// One link row of the profile: the muted icon, the title, and at the right
// the count in an accent badge (when above 0) and a chevron (when the row
// leads somewhere). A row without an action is disabled.
Item {
    id: row
    property string icon: ""
    property string title: ""
    property string rowId: ""
    property var action: null
    property int count: 0

    readonly property bool active: typeof action === "function"
    objectName: "profile-" + (rowId !== "" ? rowId : title)
    implicitHeight: 52
    enabled: active
    opacity: active ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        color: mouse.containsMouse ? "#14FFFFFF" : "transparent"
    }
    KitIcon {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 22
        color: "#FFB8AFAA"
    }
    Label {
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFF4EEEB"
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        CountDot {
            objectName: "profile-count-" + (row.rowId !== "" ? row.rowId : row.title)
            visible: row.count > 0
            count: row.count
            anchors.verticalCenter: parent.verticalCenter
        }
        KitIcon {
            visible: row.active
            name: "chevron_right"
            size: 22
            color: "#FF857B77"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: row.active
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.action()
    }
}
