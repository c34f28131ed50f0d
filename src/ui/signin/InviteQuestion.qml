import QtQuick
import Ombla

// Asks before an invite for another server replaces the chosen one; shown
// while the page holds such an invite.
Column {
    id: box
    property SignInPage page: null
    readonly property var question: page ? page.inviteQuestion : undefined

    objectName: "invite-question"
    visible: question !== undefined && question !== null
    width: parent ? parent.width : 376
    spacing: 12

    AuthBanner {
        width: box.width
        success: true
        message: box.visible ? box.question : undefined
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 18
        AuthLink {
            objectName: "invite-use-server"
            label: "Use that server"
            strong: true
            pressAction: function() { box.page.answerInviteQuestion(true) }
        }
        AuthLink {
            objectName: "invite-keep-server"
            label: "Not now"
            pressAction: function() { box.page.answerInviteQuestion(false) }
        }
    }
}
