import QtQuick
import Ombla

// The join step: an invite code, a display name, and the user name and
// password of the new account.
Column {
    id: step
    property SignInPage page: null
    property Item login: null
    readonly property bool busy: page ? page.busy : false
    readonly property bool fromInvite: page ? page.fromInvite : false

    width: parent ? parent.width : 376
    spacing: 0

    StepHeading {
        title: step.page ? step.page.joinTitle : "Join with an invite"
        text: step.page ? step.page.joinText : ""
    }
    AuthBanner {
        objectName: "login-note"
        success: true
        message: step.page ? step.page.note : undefined
    }
    AuthBanner {
        message: step.page ? step.page.error : undefined
    }
    Item { width: 1; height: 22 }
    AuthField {
        id: code
        objectName: "join-code"
        label: "Invite code"
        hint: "4HNC-W8TB"
        icon: "confirmation_number"
        upperCase: true
        autofocus: !step.fromInvite
        text: step.page ? step.page.code : ""
        onTextChanged: if (step.page) step.page.code = text
    }
    Item {
        visible: !step.fromInvite
        width: step.width
        height: paste.implicitHeight + 6
        AuthLink {
            id: paste
            objectName: "join-paste-invite"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            label: "Paste an invite"
            pressAction: step.busy ? null : function() { step.page.pasteInvite() }
        }
    }
    Item { width: 1; height: 14 }
    AuthField {
        id: name
        objectName: "join-name"
        label: "Your name"
        icon: "badge"
        autofocus: step.fromInvite
        autofillHints: ["name"]
        text: step.page ? step.page.name : ""
        onTextChanged: if (step.page) step.page.name = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "login-username"
        label: "Choose a username"
        icon: "person"
        autofillHints: ["newUsername"]
        text: step.page ? step.page.username : ""
        onTextChanged: if (step.page) step.page.username = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "login-password"
        label: "Choose a password"
        helper: "At least 8 characters."
        icon: "lock"
        obscured: step.page ? !step.page.showPassword : true
        autofillHints: ["newPassword"]
        trailing: Component { PasswordToggle { page: step.page } }
        text: step.page ? step.page.password : ""
        onTextChanged: if (step.page) step.page.password = text
        submitAction: function() { step.page.join() }
    }
    Item { width: 1; height: 18 }
    GlowButton {
        objectName: "login-submit"
        width: step.width
        label: "Join"
        busy: step.busy
        pressAction: function() { step.page.join() }
    }
    Item { width: 1; height: 14 }
    AuthLink {
        objectName: "back-to-sign-in"
        anchors.horizontalCenter: parent.horizontalCenter
        label: "I already have an account"
        pressAction: step.busy ? null : function() { step.page.back() }
    }

    function focusField() {
        (step.fromInvite ? name : code).input.forceActiveFocus()
    }
}
