import QtQuick
import QtQuick.Controls
import Ombla

// While the server is too old but inside its grace period: by when it
// needs its update, and for admins the way there.
Item {
    id: notice
    readonly property alias model: model
    // Makes the router go to a location; the shell gives its own.
    property var goTo: null
    // The admin overview places it at the start of its column.
    property bool alignLeft: false
    implicitWidth: alignLeft && model.shown ? capsule.width : 0
    implicitHeight: model.shown ? capsule.height + 8 : 0
    height: implicitHeight
    visible: model.shown

    CompatNoticeState { id: model }

    Rectangle {
        id: capsule
        objectName: "compat-notice"
        y: 8
        anchors.horizontalCenter: notice.alignLeft ? undefined : parent.horizontalCenter
        width: row.implicitWidth + 28
        height: 36
        radius: height / 2
        color: "#E61C1618"
        border.width: 1
        border.color: "#26FFFFFF"
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            KitIcon {
                name: "schedule"
                size: 18
                color: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "compat-notice-text"
                text: model.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
                font.weight: 600
                anchors.verticalCenter: parent.verticalCenter
            }
            BannerText {
                objectName: "compat-notice-update"
                visible: model.isAdmin
                label: "Update it"
                action: function() { if (typeof notice.goTo === "function") notice.goTo("/admin/updates") }
            }
        }
    }
}
