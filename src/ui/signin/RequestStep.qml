import QtQuick
import Ombla

// Asking the people who run the server for an account; the user name and
// password chosen here work once an admin approves the request.
Column {
    id: step
    property SignInPage page: null
    property Item login: null
    readonly property bool busy: page ? page.busy : false

    width: parent ? parent.width : 376
    spacing: 0

    StepHeading {
        title: "Request access"
        text: step.page ? step.page.requestText : ""
    }
    AuthBanner {
        message: step.page ? step.page.error : undefined
    }
    Item { width: 1; height: 22 }
    AuthField {
        id: name
        objectName: "request-name"
        label: "Your name"
        icon: "badge"
        autofocus: true
        autofillHints: ["name"]
        text: step.page ? step.page.requestName : ""
        onTextChanged: if (step.page) step.page.requestName = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "request-username"
        label: "Username"
        icon: "person"
        autofillHints: ["newUsername"]
        text: step.page ? step.page.requestUsername : ""
        onTextChanged: if (step.page) step.page.requestUsername = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "request-password"
        label: "Password"
        helper: "At least 8 characters."
        icon: "lock"
        obscured: step.page ? !step.page.showPassword : true
        autofillHints: ["newPassword"]
        trailing: Component { PasswordToggle { page: step.page } }
        text: step.page ? step.page.requestPassword : ""
        onTextChanged: if (step.page) step.page.requestPassword = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "request-email"
        label: "Email (optional)"
        helper: "So they can tell you when you're in."
        icon: "mail"
        keyboard: "email"
        autofillHints: ["email"]
        text: step.page ? step.page.requestEmail : ""
        onTextChanged: if (step.page) step.page.requestEmail = text
    }
    Item { width: 1; height: 14 }
    AuthField {
        objectName: "request-message"
        label: "A note for them (optional)"
        icon: "chat"
        maximumLength: 500
        text: step.page ? step.page.requestNote : ""
        onTextChanged: if (step.page) step.page.requestNote = text
        submitAction: function() { step.page.request() }
    }
    Item { width: 1; height: 18 }
    GlowButton {
        objectName: "request-submit"
        width: step.width
        label: "Send request"
        busy: step.busy
        pressAction: function() { step.page.request() }
    }
    Item { width: 1; height: 14 }
    AuthLink {
        objectName: "back-to-sign-in"
        anchors.horizontalCenter: parent.horizontalCenter
        label: "Back to sign in"
        pressAction: step.busy ? null : function() { step.page.back() }
    }

    function focusField() { name.input.forceActiveFocus() }
}
