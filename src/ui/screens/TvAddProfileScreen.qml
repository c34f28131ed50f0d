import QtQuick
import QtQuick.Controls
import Ombla

// Signs another account of this server in on the TV. The fields are plain
// text fields, so a paired remote's typing reaches the focused one.
Rectangle {
    id: screen
    property var route: ({})
    property var router: null
    color: "black"

    TvAddProfileState { id: adding }

    function submit() { adding.add(username.text, password.text) }

    component TvField: TextField {
        id: field
        property string labelText: ""
        objectName: "tv-add-" + labelText
        width: 720
        height: 96
        placeholderText: labelText
        placeholderTextColor: "#857B77"
        color: "white"
        font.pixelSize: 34
        leftPadding: 28
        rightPadding: 28
        background: Rectangle {
            radius: 16
            color: Theme.slot(3)
            border.width: 4
            border.color: field.activeFocus ? "#FFB53D" : "transparent"
        }
        Component.onCompleted: TvFocus.add(field)
        Component.onDestruction: TvFocus.remove(field)
    }

    Column {
        anchors.centerIn: parent
        spacing: 28

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Add someone"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 64
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: "They sign in with their own Ombla account. Typing works from a paired remote too."
            textFormat: Text.PlainText
            color: "#B8AFAA"
            font.pixelSize: 30
        }
        TvField {
            id: username
            anchors.horizontalCenter: parent.horizontalCenter
            labelText: "Username"
            focus: true
            onAccepted: password.forceActiveFocus()
            Component.onCompleted: forceActiveFocus()
        }
        TvField {
            id: password
            anchors.horizontalCenter: parent.horizontalCenter
            labelText: "Password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase
            onAccepted: screen.submit()
        }
        Item {
            width: parent.width
            height: 44
            Text {
                objectName: "tv-add-error"
                anchors.centerIn: parent
                text: adding.error
                textFormat: Text.PlainText
                color: "#FF5A5F"
                font.pixelSize: 28
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            TvButton {
                objectName: "tv-add-signin"
                primary: true
                text: adding.busy ? "Signing in…" : "Sign in"
                onSelected: screen.submit()
            }
            TvButton {
                objectName: "tv-add-cancel"
                text: "Cancel"
                onSelected: adding.cancel()
            }
        }
    }
}
