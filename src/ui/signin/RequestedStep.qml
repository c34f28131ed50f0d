import QtQuick
import Ombla

// The confirmation of a sent access request.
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
        title: "Request sent"
        text: step.page ? step.page.requestedText : ""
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
