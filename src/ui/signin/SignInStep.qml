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
    // One line of links with dots between them where the card is wide
    // enough; a centred column of them, without the dots, on a phone.
    Grid {
        id: links
        readonly property real oneLine: {
            var w = invite.implicitWidth
            if (device.visible)
                w += device.implicitWidth + firstDot.implicitWidth + 16
            if (access.visible)
                w += access.implicitWidth + secondDot.implicitWidth + 16
            return w
        }
        readonly property bool wide: oneLine <= step.width
        anchors.horizontalCenter: parent.horizontalCenter
        columns: wide ? 5 : 1
        spacing: wide ? 8 : 2
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter
        AuthLink {
            id: invite
            objectName: "toggle-join"
            label: "Have an invite code?"
            strong: true
            pressAction: step.busy ? null : function() { step.page.go(2) }
        }
        SeparatorDot { id: firstDot; anchors.verticalCenter: undefined; visible: device.visible && links.wide }
        AuthLink {
            id: device
            objectName: "link-sign-in"
            visible: !!linkDialogs.holder
            label: "Use another device"
            strong: true
            pressAction: step.busy ? null : function() { linkDialogs.holder.openSignIn() }
        }
        SeparatorDot { id: secondDot; anchors.verticalCenter: undefined; visible: access.visible && links.wide }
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
