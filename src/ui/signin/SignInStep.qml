import QtQuick
import Ombla

// The sign-in step: user name and password, the way to a reset, to joining
// with an invite and, where the server takes them, to asking for access.
Column {
    id: step
    property SignInPage page: null
    property Item login: null
    readonly property bool busy: page ? page.busy : false
    // The code sign-in dialog's holder; the link shows when the app has one.
    EntryWatch { id: linkDialogs; entry: "linkDialogsProvider" }

    width: parent ? parent.width : 376
    spacing: 0

    StepHeading {
        title: "Sign in"
        text: "Welcome back."
    }
    AuthBanner {
        objectName: "login-note"
        success: true
        message: step.page ? step.page.note : undefined
    }
    AuthBanner {
        objectName: "login-compat"
        success: true
        message: step.page ? step.page.compatNote : undefined
    }
    AuthBanner {
        objectName: "sign-in-error"
        message: step.page ? step.page.signInError : undefined
    }
    Item { width: 1; height: 22 }
    AuthField {
        id: username
        objectName: "login-username"
        label: "Username"
        icon: "person"
        autofocus: true
        autofillHints: ["username"]
        text: step.page ? step.page.username : ""
        onTextChanged: if (step.page) step.page.username = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "login-password"
        label: "Password"
        icon: "lock"
        obscured: step.page ? !step.page.showPassword : true
        autofillHints: ["password"]
        trailing: Component { PasswordToggle { page: step.page } }
        text: step.page ? step.page.password : ""
        onTextChanged: if (step.page) step.page.password = text
        submitAction: function() { step.page.signIn() }
    }
    Item { width: 1; height: 6 }
    Item {
        width: step.width
        height: forgot.implicitHeight
        AuthLink {
            id: forgot
            objectName: "forgot-password"
            anchors.right: parent.right
            label: "Forgot password?"
            pressAction: step.busy ? null : function() { step.page.toForgot() }
        }
    }
    Item { width: 1; height: 14 }
    GlowButton {
        objectName: "login-submit"
        width: step.width
        label: "Sign in"
        busy: step.busy
        pressAction: function() { step.page.signIn() }
    }
    Item { width: 1; height: 18 }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        AuthLink {
            objectName: "toggle-join"
            label: "Have an invite code?"
            strong: true
            pressAction: step.busy ? null : function() { step.page.go(2) }
        }
        SeparatorDot { visible: device.visible }
        AuthLink {
            id: device
            objectName: "link-sign-in"
            visible: !!linkDialogs.holder
            label: "Use another device"
            strong: true
            pressAction: step.busy ? null : function() { linkDialogs.holder.openSignIn() }
        }
        SeparatorDot { visible: access.visible }
        AuthLink {
            id: access
            objectName: "request-access"
            visible: step.page ? step.page.takesAccessRequests : false
            label: "Request access"
            strong: true
            pressAction: step.busy ? null : function() { step.page.toRequest() }
        }
    }

    function focusField() { username.input.forceActiveFocus() }
}
