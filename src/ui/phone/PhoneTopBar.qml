import QtQuick
import QtQuick.Controls
import Ombla

// The phone layout's slim top bar over the page: see-through with a dark
// fade until the page scrolls, then solid.
Item {
    id: bar
    property bool scrolled: false
    property real topInset: 0
    property var goTo: null
    property var router: null

    objectName: "phone-top-bar"
    height: 68 + topInset

    EntryWatch { id: auth; entry: "authProvider" }
    readonly property var user: auth.hasValue && auth.value.user ? auth.value.user : null
    readonly property string accountName: PhoneRules.accountName(user ? user.displayName : "",
                                                                  user ? user.username : "")

    Rectangle {
        objectName: "fade"
        anchors.fill: parent
        opacity: bar.scrolled ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 300 } }
        gradient: Gradient {
            GradientStop { position: 0; color: "#B3000000" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        objectName: "solid"
        anchors.fill: parent
        color: Theme.background
        opacity: bar.scrolled ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    Item {
        y: bar.topInset
        x: 16
        width: parent.width - 16 - 8
        height: 68
        Wordmark {
            objectName: "phone-wordmark"
            markHeight: 28
            anchors.verticalCenter: parent.verticalCenter
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (bar.goTo) bar.goTo("/")
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            KitIconButton {
                objectName: "phone-together"
                icon: "groups"
                tooltip: "Watch Together"
                size: 44
                anchors.verticalCenter: parent.verticalCenter
                action: function() { if (bar.router) bar.router.push("/together") }
            }
            Item {
                objectName: "phone-account"
                width: 44
                height: 44
                Accessible.role: Accessible.Button
                Accessible.name: "You"
                UserAvatar {
                    objectName: "phone-account-avatar"
                    anchors.centerIn: parent
                    size: 30
                    name: bar.accountName
                    avatar: bar.user && bar.user.avatar ? bar.user.avatar : ""
                }
                MouseArea {
                    id: accountMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (bar.goTo) bar.goTo("/me")
                }
                ToolTip.visible: accountMouse.containsMouse
                ToolTip.text: "You"
                ToolTip.delay: Theme.data.tooltipDelayMs
            }
        }
    }
}
