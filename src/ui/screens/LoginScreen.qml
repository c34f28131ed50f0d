import QtQuick
import QtQuick.Controls
import Ombla

// The sign-in page at /login: the backdrop, the wordmark, one card that
// holds the current step, and the app version. The router leaves this page
// by itself once someone is signed in.
FocusScope {
    id: screen
    property var route: ({})
    property var router: null
    // The page's state; made from the app's entries unless a test hands one.
    property SignInPage page: null
    objectName: "LoginScreen"
    focus: true

    readonly property bool phone: ShellRules.phoneLayout(width)
    readonly property string stepName: page ? page.stepName : "server"
    // The new step's content is still sliding in.
    readonly property bool stepSettling: stepIn.running

    // Each step is its own view in src/ui/signin; a step without one shows
    // an empty card. A step view gets `page` and, when it declares one,
    // `login` (this screen); every step but the first sits under the server
    // header, which the card shows by itself.
    readonly property var stepViews: ({
        "server": "qrc:/Ombla/ServerStep.qml",
        "signIn": "qrc:/Ombla/SignInStep.qml",
        "join": "qrc:/Ombla/JoinStep.qml",
        "forgot": "qrc:/Ombla/ForgotStep.qml",
        "reset": "qrc:/Ombla/ResetStep.qml",
        "resetAsked": "qrc:/Ombla/ResetAskedStep.qml",
        "request": "qrc:/Ombla/RequestStep.qml",
        "requested": "qrc:/Ombla/RequestedStep.qml"
    })

    function goSetup() {
        if (router)
            router.go("/setup")
    }

    Component.onCompleted: {
        if (!page)
            page = SignInPages.create(screen)
        if (page && page.stepName === "signIn")
            Qt.callLater(screen._refreshSaved)
        // The page listens for new invites itself; the one that waited for
        // it opens after the first frame.
        if (page)
            Qt.callLater(screen._openWaitingInvite)
    }
    function _openWaitingInvite() {
        if (page && screen.visible)
            page.openWaitingInvite()
    }
    function _refreshSaved() {
        if (page && screen.visible)
            page.refreshInfo()
    }

    Keys.onEscapePressed: function(event) {
        if (page)
            page.back()
        event.accepted = true
    }

    SignInBackdrop {
        id: backdrop
        anchors.fill: parent
        artwork: SignInPages.backdropArtwork()
    }

    Wordmark {
        x: screen.phone ? 20 : 36
        y: screen.phone ? 18 : 28
        markHeight: screen.phone ? 30 : 40
    }

    LocalBoxBadge {
        visible: !screen.phone && boxNear
        anchors.right: parent.right
        anchors.rightMargin: 36
        y: 32
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.height + 2 * column.y)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            width: card.width
            x: (scroller.width - width) / 2
            y: Math.max(96, (scroller.height - height) / 2)
            spacing: 18

            GlassCard {
                id: card
                width: Math.min(440, scroller.width - 24)
                behind: backdrop
                Behavior on height {
                    NumberAnimation { duration: 280; easing.type: Easing.OutCubic }
                }

                Column {
                    width: parent.width
                    spacing: 22
                    ServerHeader {
                        visible: screen.stepName !== "server"
                        width: parent.width
                        page: screen.page
                    }
                    // Asks before an invite for another server replaces the chosen one.
                    InviteQuestion {
                        width: parent.width
                        page: screen.page
                    }
                    Loader {
                        id: stepLoader
                        objectName: "login-step-" + screen.stepName
                        width: parent.width
                        focus: true
                        source: screen.stepViews[screen.stepName] || ""
                        onLoaded: {
                            item.page = Qt.binding(function() { return screen.page })
                            if ("login" in item)
                                item.login = screen
                            stepIn.restart()
                        }
                        // The new step fades and slides in.
                        property real shift: 0
                        transform: Translate { x: stepLoader.shift }
                        ParallelAnimation {
                            id: stepIn
                            NumberAnimation {
                                target: stepLoader
                                property: "opacity"
                                from: 0
                                to: 1
                                duration: 280
                                easing.type: Easing.OutCubic
                            }
                            NumberAnimation {
                                target: stepLoader
                                property: "shift"
                                from: 24
                                to: 0
                                duration: 280
                                easing.type: Easing.OutCubic
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "login-version"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !Qt.inputMethod.visible
                text: "Ombla " + SignInPages.appVersion
                textFormat: Text.PlainText
                color: "#80B8AFAA"
                font.pixelSize: 12
            }
        }
    }
}
