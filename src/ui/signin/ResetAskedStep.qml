import QtQuick
import Ombla

// The confirmation that an admin was told about the forgotten password.
Column {
    id: step
    property SignInPage page: null
    property Item login: null

    width: parent ? parent.width : 376
    spacing: 0

    DoneMark {
        anchors.horizontalCenter: parent.horizontalCenter
        icon: "check"
    }
    Item { width: 1; height: 18 }
    StepHeading {
        title: "We've let your admin know"
        text: "They'll set a new password and tell you what it is. Then sign in as usual (you can change it in Settings)."
    }
    Item { width: 1; height: 22 }
    GlowButton {
        id: done
        objectName: "done-sign-in"
        width: step.width
        label: "Back to sign in"
        pressAction: function() { step.page.go(1) }
    }

    function focusField() { done.forceActiveFocus() }
}
