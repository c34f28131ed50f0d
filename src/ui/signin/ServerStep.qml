import QtQuick
import QtQuick.Controls
import Ombla

// The first step: type the address of a server (or pick a recent one) and
// probe it; a fresh server gets the offer to set it up.
Column {
    id: step
    property SignInPage page: null
    // The sign-in screen: goes to the set-up page.
    property Item login: null
    readonly property bool busy: page ? page.busy : false
    readonly property var recents: page ? page.recents : []

    width: parent ? parent.width : 376
    spacing: 0

    ServerIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 56
        iconText: step.page ? step.page.serverIcon : undefined
        pulsing: step.page ? step.page.checking : false
    }
    Item { width: 1; height: 20 }
    Text {
        width: step.width
        text: "Connect to your server"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#FFF8F2EE"
        font.pixelSize: 24
        font.weight: 800
    }
    Item { width: 1; height: 8 }
    Text {
        width: step.width
        text: "Enter the address of the Ombla server you watch on. You'll only need to do this once."
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 14
        lineHeight: 1.3
    }

    AuthBanner {
        objectName: "login-note"
        success: true
        message: step.page ? step.page.note : undefined
    }
    AuthBanner {
        message: step.page ? step.page.error : undefined
    }

    // The offer to set up a server nobody uses yet.
    Column {
        visible: step.page ? step.page.setupNeeded : false
        width: step.width
        spacing: 0
        AuthBanner {
            objectName: "setup-offer"
            success: true
            message: parent.visible ? step.page.setupOffer : undefined
        }
        Item { width: 1; height: 18 }
        GlowButton {
            objectName: "setup-this-server"
            width: parent.width
            label: "Set up this server"
            pressAction: function() { if (step.login) step.login.goSetup() }
        }
        Item { width: 1; height: 10 }
        AuthLink {
            objectName: "use-different-address"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Use a different address"
            pressAction: function() { step.page.clearSetupOffer() }
        }
    }

    Column {
        visible: step.page ? !step.page.setupNeeded : true
        width: step.width
        spacing: 0
        Item { width: 1; height: 22 }
        AuthField {
            id: address
            objectName: "login-server"
            label: "Server address"
            hint: step.page ? step.page.exampleHost : ""
            icon: "dns"
            keyboard: "url"
            autofocus: true
            autofillHints: ["url"]
            text: step.page ? step.page.serverText : ""
            onTextChanged: if (step.page) step.page.serverText = text
            submitAction: function() { step.page.connectServer("") }
        }
        Item { width: 1; height: 16 }
        GlowButton {
            objectName: "login-continue"
            width: parent.width
            label: "Continue"
            busy: step.busy
            pressAction: function() { step.page.connectServer("") }
        }

        Column {
            visible: step.recents.length > 0
            width: parent.width
            spacing: 8
            Item { width: 1; height: 16 }
            Text {
                text: "RECENT"
                textFormat: Text.PlainText
                color: "#FF857B77"
                font.pixelSize: 12
                font.weight: 700
                font.letterSpacing: 1.2
            }
            Repeater {
                model: step.recents
                RecentTile {
                    objectName: "recent-server-" + index
                    width: step.width
                    entry: modelData
                    tapAction: step.busy ? null : function() {
                        step.page.serverText = modelData.url
                        step.page.connectServer(modelData.url)
                    }
                    forgetAction: function() { step.page.forget(modelData.url) }
                }
            }
        }

        Item { width: 1; height: 18 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18
            // Pasting an invite comes with the invite steps; until the page
            // offers it the link stays disabled.
            AuthLink {
                objectName: "paste-invite"
                label: "Got an invite? Paste it"
                strong: true
                pressAction: step.busy || !step.page || typeof step.page.pasteInvite !== "function"
                             ? null : function() { step.page.pasteInvite() }
            }
            AuthLink {
                objectName: "setup-new-server"
                label: "Set up a new server"
                pressAction: step.busy ? null : function() { if (step.login) step.login.goSetup() }
            }
        }
    }

    function focusField() { address.input.forceActiveFocus() }
}
