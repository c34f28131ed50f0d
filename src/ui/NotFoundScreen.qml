import QtQuick
import QtQuick.Controls
import Ombla

// The page of an address that matches no route.
Item {
    id: screen
    property var route: ({})
    property var router: null

    Column {
        anchors.centerIn: parent
        spacing: 12
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Page not found"
            color: "white"
            font.pixelSize: 24
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.route && screen.route.location ? screen.route.location : ""
            color: Theme.data.fieldLabel
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Home"
            onClicked: if (screen.router) screen.router.go("/")
        }
    }
}
