import QtQuick
import QtQuick.Controls
import Ombla

// The page of an address that matches no route.
Item {
    id: screen
    property var page: ({})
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
            text: screen.page && screen.page.location ? screen.page.location : ""
            color: Theme.data.fieldLabel
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Home"
            onClicked: if (screen.router) screen.router.go("/")
        }
    }
}
