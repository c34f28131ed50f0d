import QtQuick
import Ombla

// Asking for a password reset: the server e-mails a code, or tells an admin.
Column {
    id: step
    property SignInPage page: null
    property Item login: null
    readonly property bool busy: page ? page.busy : false

    width: parent ? parent.width : 376
    spacing: 0

    StepHeading {
        title: "Forgot your password?"
        text: step.page ? step.page.forgotText : ""
    }
    AuthBanner {
        message: step.page ? step.page.error : undefined
    }
    Item { width: 1; height: 22 }
    AuthField {
        id: who
        objectName: "forgot-who"
        label: step.page ? step.page.forgotLabel : "Username"
        icon: "person"
        autofocus: true
        autofillHints: ["username"]
        text: step.page ? step.page.who : ""
        onTextChanged: if (step.page) step.page.who = text
        submitAction: function() { step.page.forgot() }
    }
    Item { width: 1; height: 18 }
    GlowButton {
        objectName: "forgot-submit"
        width: step.width
        label: step.page ? step.page.forgotButton : "Tell my admin"
        busy: step.busy
        pressAction: function() { step.page.forgot() }
    }
    Item { width: 1; height: 14 }
    AuthLink {
        objectName: "back-to-sign-in"
        anchors.horizontalCenter: parent.horizontalCenter
        label: "Back to sign in"
        pressAction: step.busy ? null : function() { step.page.back() }
    }

    function focusField() { who.input.forceActiveFocus() }
}
