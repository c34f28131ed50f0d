import QtQuick
import QtQuick.Layouts
import Ombla

// The chosen server at the top of every step after the first: its icon,
// its name, whether it answered, and the way back to the server step.
RowLayout {
    id: header
    property SignInPage page: null
    readonly property bool busy: page ? page.busy : false

    width: parent ? parent.width : 376
    spacing: 14

    ServerIcon {
        size: 48
        iconText: header.page ? header.page.serverIcon : undefined
        pulsing: header.page ? header.page.checking : false
    }
    Column {
        Layout.fillWidth: true
        spacing: 3
        Text {
            objectName: "server-name"
            width: parent.width
            text: header.page ? header.page.serverName : "Ombla"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#FFF8F2EE"
            font.pixelSize: 17
            font.weight: 700
        }
        Row {
            spacing: 6
            width: parent.width
            readonly property bool unreachable: header.page && header.page.unreachable !== undefined
            readonly property bool connected: header.page && header.page.connected && !unreachable
            Rectangle {
                visible: parent.connected
                width: 7
                height: 7
                radius: 3.5
                color: "#FF6FF0D2"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "server-address"
                width: parent.width - (parent.connected ? 13 : 0)
                text: header.page ? header.page.statusLine : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: parent.unreachable ? "#FFFF5A5F" : "#FFB8AFAA"
                font.pixelSize: 13
            }
        }
    }
    AuthLink {
        objectName: "change-server"
        label: "Change"
        pressAction: header.busy || !header.page ? null : function() { header.page.changeServer() }
    }
}
