import QtQuick
import Ombla

// The TV's page for the person on the couch and for the TV itself.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "TvSettingsScreen"

    TvSettingsState { id: facts }
    TvShellState { id: who }

    Flickable {
        id: view
        anchors.fill: parent
        contentHeight: page.implicitHeight + 24 + 114
        clip: true

        Column {
            id: page
            // The margins sit inside the view, so a focused row's ring and
            // glow are not clipped at its edges.
            x: 96
            y: 24
            width: view.width - 192
            spacing: 16

            Row {
                spacing: 40
                UserAvatar {
                    size: 120
                    name: who.userName
                    avatar: who.userAvatar
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: who.userName
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 52
                    font.weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }
                TvButton {
                    objectName: "tv-switch-profile"
                    text: "Switch profile"
                    icon: "switch_account"
                    autofocus: true
                    revealAt: 0.2
                    anchors.verticalCenter: parent.verticalCenter
                    onSelected: facts.switchProfile()
                }
            }

            Column {
                visible: facts.remoteSupported
                width: parent.width
                spacing: 16
                TvSettingsHeading { text: "Use your phone or laptop as a remote" }
                Text {
                    width: parent.width
                    text: "In Ombla on the other device: account menu, Remote, then enter this code. It stays paired until you remove it."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#B8AFAA"
                    font.pixelSize: 28
                }
                Row {
                    spacing: 40
                    Text {
                        objectName: "tv-remote-code"
                        visible: facts.code !== ""
                        text: facts.code
                        textFormat: Text.PlainText
                        color: "#FFB53D"
                        font.pixelSize: 96
                        font.weight: Font.Bold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TvButton {
                        objectName: "tv-remote-new-code"
                        text: facts.code === "" ? "Show a code" : "New code"
                        primary: facts.code === ""
                        icon: "pin"
                        revealAt: 0.3
                        anchors.verticalCenter: parent.verticalCenter
                        onSelected: facts.newCode()
                    }
                }
                Text {
                    objectName: "tv-remote-code-error"
                    visible: facts.codeError !== ""
                    width: parent.width
                    text: facts.codeError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FF5A5F"
                    font.pixelSize: 28
                }
                Repeater {
                    model: facts.remotes
                    TvSettingsRow {
                        objectName: "tv-remote-" + modelData.pairingId
                        icon: "settings_remote"
                        title: modelData.name
                        subtitle: modelData.subtitle
                        trailing: "Remove"
                        revealAt: 0.4
                        onSelected: facts.removeRemote(modelData.pairingId)
                    }
                }
            }

            TvSettingsHeading { text: "Remote control" }
            TvSettingsRow {
                objectName: "tv-remote-setup"
                icon: "tune"
                title: "Remote setup"
                subtitle: "Teach Ombla the buttons of a remote with odd keys."
                revealAt: 0.4
                onSelected: facts.remoteSetup()
            }

            Column {
                visible: facts.hasActive
                width: parent.width
                spacing: 16
                TvSettingsHeading { text: "You on this TV" }
                TvSettingsRow {
                    objectName: "tv-pin"
                    icon: "lock"
                    title: facts.pinOn ? "Your PIN is on" : "Add a PIN"
                    subtitle: "Asked when someone switches to you here."
                    revealAt: 0.4
                    onSelected: facts.setPin()
                }
                TvSettingsToggle {
                    objectName: "tv-show-activity"
                    title: "Show my activity on shared screens"
                    subtitle: "Off: your list picks stay off the others' rows on this TV."
                    value: facts.showActivity
                    revealAt: 0.4
                    onChangeRequested: (on) => facts.setShowActivity(on)
                }
            }

            Column {
                visible: facts.people.length > 0
                width: parent.width
                spacing: 16
                TvSettingsHeading { text: "People on this TV" }
                Repeater {
                    model: facts.people
                    TvSettingsRow {
                        objectName: "tv-person-" + modelData.key
                        icon: "person"
                        title: modelData.name
                        trailing: "Remove"
                        revealAt: 0.4
                        onSelected: facts.signOut(modelData.key)
                    }
                }
            }

            TvSettingsHeading { text: "This TV" }
            TvSettingsToggle {
                objectName: "tv-start-in-tv"
                title: "Start in TV mode"
                subtitle: "For a computer that lives by the TV."
                value: facts.startInTv
                revealAt: 0.4
                onChangeRequested: (on) => facts.setStartInTv(on)
            }
            TvSettingsToggle {
                objectName: "tv-open-at-login"
                title: "Open Ombla when this computer starts"
                subtitle: "In TV mode."
                value: facts.openAtLogin
                revealAt: 0.4
                onChangeRequested: (on) => facts.setOpenAtLogin(on)
            }

            Column {
                visible: facts.linuxTv
                width: parent.width
                spacing: 16
                TvSettingsToggle {
                    objectName: "tv-cec"
                    title: "Use the TV's remote (HDMI-CEC)"
                    subtitle: facts.cecSubtitle
                    value: facts.cec
                    revealAt: 0.4
                    onChangeRequested: (on) => facts.setCec(on)
                }
                TvSettingsToggle {
                    objectName: "tv-cec-wake"
                    visible: facts.cec
                    title: "Turn the TV on for Play"
                    subtitle: "And switch it to Ombla."
                    value: facts.cecWakeTv
                    revealAt: 0.4
                    onChangeRequested: (on) => facts.setCecWakeTv(on)
                }
                TvSettingsRow {
                    objectName: "tv-hwdec"
                    icon: "memory"
                    title: "Hardware video decoding"
                    subtitle: "Try Compatible or Off if videos show green or black."
                    trailing: facts.hwdecLabel
                    revealAt: 0.4
                    onSelected: facts.chooseHwdec()
                }
                TvSettingsToggle {
                    objectName: "tv-surround"
                    title: "Send surround to the TV or receiver"
                    subtitle: "Dolby Digital and DTS as they are, over HDMI."
                    value: facts.surround
                    revealAt: 0.4
                    onChangeRequested: (on) => facts.setSurround(on)
                }
            }

            Repeater {
                model: facts.displays
                TvSettingsRow {
                    objectName: "tv-display-" + index
                    icon: "tv"
                    title: "Open on the TV"
                    subtitle: modelData
                    revealAt: 0.6
                    onSelected: facts.openOn(index)
                }
            }

            TvSettingsRow {
                objectName: "tv-leave"
                visible: facts.canLeave
                icon: "logout"
                title: "Leave TV mode"
                revealAt: 0.6
                onSelected: facts.leave()
            }
        }
    }
}
