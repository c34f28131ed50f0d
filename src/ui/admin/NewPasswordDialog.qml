import QtQuick
import QtQuick.Controls
import Ombla

// Asks an admin for someone's new password. ask(done) gives the text as
// typed, or undefined when cancelled; a text under 8 characters is refused
// here with "Use at least 8 characters." and also gives undefined.
AdminDialog {
    id: d
    objectName: "new-password-dialog"
    heading: "Reset password"
    destroyOnClose: true
    bodyWidth: 360
    onOpened: field.forceActiveFocus()

    // What the opener gets: the password, or undefined.
    function askPassword(context, done) {
        ask(function(text) {
            if (text === undefined) {
                done(undefined)
                return
            }
            if (!AdminPeople.passwordAccepted(text)) {
                AdminPeopleActions.say(context, "Use at least 8 characters.")
                done(undefined)
                return
            }
            done(text)
        })
    }

    Column {
        width: parent.width
        spacing: 4
        TextField {
            id: field
            objectName: "new-password"
            width: parent.width
            placeholderText: "New password"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase
            onAccepted: d.finish(text)
        }
        Text {
            width: parent.width
            text: "At least 8 characters. Tell them what it is."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF9C928D"
            font.pixelSize: 12
        }
    }
    actions: [
        Button {
            objectName: "cancel-new-password"
            flat: true
            text: "Cancel"
            onClicked: d.close()
        },
        PrimaryButton {
            objectName: "save-new-password"
            compact: true
            label: "Save"
            action: function() { d.finish(field.text) }
        }
    ]
}
