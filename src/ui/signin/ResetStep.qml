import QtQuick
import Ombla

// The e-mailed code and the new password; a set password signs in at once.
Column {
    id: step
    property SignInPage page: null
    property Item login: null
    readonly property bool busy: page ? page.busy : false

    width: parent ? parent.width : 376
    spacing: 0

    DoneMark {
        anchors.horizontalCenter: parent.horizontalCenter
        icon: "mark_email_unread"
    }
    Item { width: 1; height: 18 }
    StepHeading {
        title: "Check your email"
        text: step.page ? step.page.resetText : ""
    }
    AuthBanner {
        message: step.page ? step.page.error : undefined
    }
    Item { width: 1; height: 22 }
    AuthField {
        id: code
        objectName: "reset-code"
        label: "Code"
        hint: "ABCD-EFGH"
        icon: "pin"
        upperCase: true
        autofocus: true
        text: step.page ? step.page.resetCode : ""
        onTextChanged: if (step.page) step.page.resetCode = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "reset-password"
        label: "New password"
        helper: "At least 8 characters."
        icon: "lock"
        obscured: step.page ? !step.page.showPassword : true
        autofillHints: ["newPassword"]
        trailing: Component { PasswordToggle { page: step.page } }
        text: step.page ? step.page.newPassword : ""
        onTextChanged: if (step.page) step.page.newPassword = text
        submitAction: function() { step.page.reset() }
    }
    Item { width: 1; height: 18 }
    GlowButton {
        objectName: "reset-submit"
        width: step.width
        label: "Set new password"
        busy: step.busy
        pressAction: function() { step.page.reset() }
    }
    Item { width: 1; height: 14 }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 18
        AuthLink {
            objectName: "resend-code"
            label: "Send a new code"
            pressAction: step.busy ? null : function() { step.page.forgot() }
        }
        AuthLink {
            objectName: "back-to-sign-in"
            label: "Back to sign in"
            pressAction: step.busy ? null : function() { step.page.go(1) }
        }
    }

    function focusField() { code.input.forceActiveFocus() }
}
