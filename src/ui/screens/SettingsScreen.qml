import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Ombla

// The settings page: sections for the signed-in user and the server, each
// row storing its value the moment it changes. No Save button.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "SettingsScreen"
    // Where the circles row's dialogs tell what failed.
    property Item snackHost: snack

    SettingsPage {
        id: page
        onSnack: function(text) { snack.show(text) }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.y + column.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            readonly property real gutter: Theme.pageGutter(screen.width)
            width: Math.min(820, screen.width - 2 * gutter)
            x: (screen.width - width) / 2
            y: ShellRules.pageTop
            spacing: 28

            Label {
                text: "Settings"
                color: "#FFF4EEEB"
                font.pixelSize: 30
                font.weight: 700
            }
            Repeater {
                id: sectionRepeater
                model: page.sections
                delegate: SettingsSectionBox {
                    width: column.width
                    title: modelData.title
                    key: modelData.key
                    parts: modelData.parts
                    rowFor: screen.rowFor
                }
            }
        }
    }

    SettingsSnack { id: snack }

    // "/settings#travel" opens the page at the section with that key.
    function scrollToSection(key) {
        for (let i = 0; i < sectionRepeater.count; ++i) {
            const it = sectionRepeater.itemAt(i)
            if (it && it.key === key) {
                // The section's heading just below the top bar.
                const top = column.y + it.y - ShellRules.pageTop - 8
                scroller.contentY = Math.max(0, Math.min(top, scroller.contentHeight - scroller.height))
                return
            }
        }
    }
    function _followFragment() {
        const location = route && route.location ? String(route.location) : ""
        const hash = location.indexOf("#")
        if (hash >= 0)
            scrollToSection(location.substring(hash + 1))
    }
    onRouteChanged: Qt.callLater(_followFragment)

    function rowFor(part) {
        switch (part) {
        case "profile-picture": return profilePicture
        case "account": return accountRows
        case "circles": return circlesRow
        case "city": return cityRow
        case "time-zone": return timeZoneRow
        case "place-sharing": return placeSharing
        case "your-people": return yourPeople
        case "privacy-audience": return privacyAudience
        case "download-folder": return downloadFolder
        case "simultaneous-downloads": return simultaneous
        case "auto-delete": return autoDelete
        case "import-files": return importFiles
        case "subtitles": return subtitles
        case "subtitle-size": return subtitleSize
        case "streaming": return streamingBlock
        case "travel": return travelBlock
        case "looks": return looksBlock
        case "together-intro": return togetherIntro
        case "auto-rewind": return autoRewind
        case "seats": return seats
        case "guess-year": return guessYear
        case "solo-reactions": return soloReactions
        case "soundboard": return soundboardSection
        case "clear-reactions": return clearReactions
        case "whats-shared": return whatsShared
        case "crash-reports": return crashReports
        case "diagnostics": return diagnostics
        case "start-in-tv": return startInTv
        case "version": return version
        case "server": return server
        case "signed-in-as": return signedInAs
        case "sign-out": return signOut
        case "updates": return updates
        case "remove-app": return removeApp
        }
        return null
    }

    Component {
        id: streamingBlock
        StreamingSettings { width: parent ? parent.width : 0 }
    }

    Component {
        id: looksBlock
        LooksSettings { width: parent ? parent.width : 0 }
    }

    Component {
        id: travelBlock
        TravelSettings { width: parent ? parent.width : 0; page: screen }
    }

    Component {
        id: cityRow
        CitySetting { width: parent ? parent.width : 0 }
    }

    Component {
        id: timeZoneRow
        TimeZoneSetting { width: parent ? parent.width : 0 }
    }

    Component {
        id: placeSharing
        PlaceSharingSettings { width: parent ? parent.width : 0 }
    }

    Component {
        id: yourPeople
        YourPeopleTile {
            width: parent ? parent.width : 0
            goTo: function(location) { if (screen.router) screen.router.go(location) }
        }
    }

    Component {
        id: privacyAudience
        PrivacyAudienceSettings { width: parent ? parent.width : 0 }
    }

    Component {
        id: circlesRow
        CirclesSettings { width: parent ? parent.width : 0; page: screen }
    }

    // ---- dialogs and pickers ------------------------------------------

    FolderDialog {
        id: folderPicker
        title: "Choose where Ombla saves downloads"
        currentFolder: page.downloadDir.length > 0 ? "file://" + page.downloadDir : ""
        onAccepted: {
            const path = decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//, ""))
            if (page.folderPicked(path)) {
                folderConfirm.picked = path
                folderConfirm.open()
            }
        }
    }

    Dialog {
        id: folderConfirm
        property string picked: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Change download folder?"
        Label {
            text: "New downloads will be saved to:\n" + folderConfirm.picked
                  + "\n\nFiles you've already downloaded stay where they are and keep working."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                objectName: "folder-use"
                text: "Use this folder"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: page.useFolder(picked)
    }

    FileDialog {
        id: photoPicker
        title: "Choose a profile picture"
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.gif)"]
        onAccepted: page.uploadAvatar(decodeURIComponent(
                        selectedFile.toString().replace(/^file:\/\//, "")))
    }

    Component {
        id: accountDialog
        AccountDialog {}
    }

    function openAccountDialog(kind) {
        const d = accountDialog.createObject(screen, {
            kind: kind,
            initialValue: kind === "email" ? page.email : undefined
        })
        d.answered.connect(function(done) {
            if (done) {
                if (kind === "email")
                    page.emailSaved()
                else
                    page.passwordChanged()
            }
            d.destroy()
        })
        d.open()
    }

    // ---- rows ----------------------------------------------------------

    Component {
        id: profilePicture
        Column {
            id: pictureBox
            padding: 16
            spacing: 16
            Row {
                spacing: 16
                Item {
                    width: 72
                    height: 72
                    UserAvatar {
                        anchors.fill: parent
                        size: 72
                        name: page.userName
                        avatar: page.avatar !== undefined ? page.avatar : ""
                    }
                    Rectangle {
                        visible: page.avatarBusy
                        anchors.fill: parent
                        radius: width / 2
                        color: "#99000000"
                        BusyIndicator { anchors.centerIn: parent; width: 28; height: 28; running: parent.visible }
                    }
                }
                // What is left beside the picture, so the line wraps in a
                // narrow window instead of running past the box.
                Column {
                    width: pictureBox.width - 32 - 72 - 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Label {
                        width: parent.width
                        text: page.userName
                        color: "#FFF4EEEB"
                        font.pixelSize: 17
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        width: parent.width
                        text: "Pick a picture below, or upload a photo of your own."
                        color: "#FF9C928D"
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    SecondaryButton {
                        objectName: "avatar-remove"
                        visible: page.avatar !== undefined
                        label: "Remove"
                        compact: true
                        action: page.avatarBusy ? null : function() { page.pickAvatar(undefined) }
                    }
                }
            }
            AvatarPicker {
                width: parent.width - 32
                current: page.avatar !== undefined ? page.avatar : ""
                busy: page.avatarBusy
                pick: function(value) { page.pickAvatar(value) }
                upload: function() { if (!page.avatarBusy) photoPicker.open() }
            }
        }
    }

    Component {
        id: accountRows
        Column {
            SettingsTile {
                width: parent.width
                icon: "mail"
                title: "Email"
                subtitle: page.emailSubtitle
                trailing: Component {
                    SecondaryButton {
                        objectName: "change-email"
                        label: "Change…"
                        compact: true
                        action: page.emailKnown ? function() { screen.openAccountDialog("email") } : null
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            SettingsTile {
                width: parent.width
                icon: "lock"
                title: "Password"
                subtitle: "Changing it signs out your other devices."
                trailing: Component {
                    SecondaryButton {
                        objectName: "change-password"
                        label: "Change…"
                        compact: true
                        action: function() { screen.openAccountDialog("password") }
                    }
                }
            }
        }
    }

    Component {
        id: downloadFolder
        SettingsTile {
            icon: "folder"
            title: "Download folder"
            subtitle: page.downloadDir
            trailing: Component {
                SecondaryButton {
                    objectName: "change-folder"
                    label: "Change…"
                    compact: true
                    action: function() { folderPicker.open() }
                }
            }
        }
    }

    Component {
        id: simultaneous
        SettingsTile {
            icon: "download"
            title: "Simultaneous downloads"
            subtitle: "Finishing one at a time is usually fastest."
            trailing: Component {
                SegmentedChoice {
                    keyPrefix: "max-concurrent"
                    choices: page.concurrencyChoices
                    value: String(page.maxConcurrent)
                    onPicked: function(v) { page.setMaxConcurrent(Number(v)) }
                }
            }
        }
    }

    Component {
        id: autoDelete
        SettingsTile {
            icon: "delete"
            title: "Delete downloads 7 days after I finish watching"
            subtitle: "Frees up space automatically. Off by default."
            trailing: Component {
                Switch {
                    objectName: "auto-delete-switch"
                    checked: page.autoDeleteWatched
                    onToggled: page.setAutoDeleteWatched(checked)
                }
            }
        }
    }

    Component {
        id: importFiles
        ImportFilesTile {}
    }

    Component {
        id: subtitles
        SettingsTile {
            icon: "subtitles"
            title: "Preferred subtitles"
            subtitle: "Chosen automatically when a video starts."
            trailing: Component {
                SegmentedChoice {
                    keyPrefix: "subtitle-pref"
                    choices: page.subtitleChoices
                    value: page.subtitlePref
                    onPicked: function(v) { page.setSubtitlePref(v) }
                }
            }
        }
    }

    Component {
        id: subtitleSize
        SettingsTile {
            icon: "format_size"
            title: "Subtitle size"
            trailing: Component {
                SegmentedChoice {
                    keyPrefix: "subtitle-size"
                    choices: page.sizeChoices
                    value: page.subtitleSize
                    onPicked: function(v) { page.setSubtitleSize(v) }
                }
            }
        }
    }

    Component {
        id: togetherIntro
        SettingsTile {
            icon: "celebration"
            title: "Play intro before Watch Together"
            subtitle: "A short hello with both of you before the 3-2-1."
            trailing: Component {
                Switch {
                    objectName: "together-intro-switch"
                    checked: page.togetherIntro
                    onToggled: page.setTogetherIntro(checked)
                }
            }
        }
    }

    Component {
        id: autoRewind
        SettingsTile {
            icon: "replay"
            title: "Auto-accept rewinds"
            subtitle: "When they want to see something again."
            trailing: Component {
                Switch {
                    objectName: "auto-rewind-switch"
                    checked: page.autoAcceptRewinds
                    onToggled: page.setAutoAcceptRewinds(checked)
                }
            }
        }
    }

    Component {
        id: seats
        SettingsTile {
            icon: "event_seat"
            title: "Seats in Watch Together"
            subtitle: "Your avatars in a little cinema row."
            trailing: Component {
                SegmentedChoice {
                    keyPrefix: "seats"
                    choices: page.seatsChoices
                    value: page.seats
                    onPicked: function(v) { page.setSeats(v) }
                }
            }
        }
    }

    Component {
        id: guessYear
        SettingsTile {
            icon: "quiz"
            title: "Guess the year after movies"
            subtitle: "A quick game when a movie ends together."
            trailing: Component {
                Switch {
                    objectName: "guess-year-switch"
                    checked: page.guessYear
                    onToggled: page.setGuessYear(checked)
                }
            }
        }
    }

    Component {
        id: soloReactions
        SettingsTile {
            icon: "add_reaction"
            title: "Show others' reactions when watching alone"
            subtitle: "Their reactions pop up at the moment they reacted."
            trailing: Component {
                Switch {
                    objectName: "solo-reactions-switch"
                    checked: page.soloReactions
                    onToggled: page.setSoloReactions(checked)
                }
            }
        }
    }

    Component {
        id: soundboardSection
        SoundboardSettingsSection { width: parent ? parent.width : 0 }
    }

    Component {
        id: clearReactions
        ClearAllReactionsTile { width: parent ? parent.width : 0 }
    }

    Component {
        id: whatsShared
        SettingsTile {
            icon: "visibility"
            title: "What's shared"
            subtitle: "Ombla shares your download progress, what you watch and how far you got, free disk space and connection speed with the person who runs this server, so they can fix problems before you notice them. Nothing else, and never with anyone else. The only exception is crash reports, below."
        }
    }

    Component {
        id: crashReports
        SettingsTile {
            icon: "bug_report"
            title: "Send crash reports"
            subtitle: "If Ombla crashes, send an anonymous error report so it gets fixed. No names, titles, messages, file paths or server addresses."
            trailing: Component {
                Switch {
                    objectName: "crash-reports-switch"
                    checked: page.crashReports
                    onToggled: page.setCrashReports(checked)
                }
            }
        }
    }

    Component {
        id: diagnostics
        SettingsTile {
            icon: "monitor_heart"
            title: "Diagnostics"
            subtitle: "Ombla's own logs, to send to the person who runs your server when something seems off."
            trailing: Component {
                SecondaryButton {
                    objectName: "open-diagnostics"
                    label: "Open"
                    compact: true
                    action: function() { if (screen.router) screen.router.push("/settings/diagnostics") }
                }
            }
        }
    }

    Component {
        id: startInTv
        SettingsTile {
            icon: "tv"
            title: "Start in TV mode"
            subtitle: "For a computer that lives by the TV. Ctrl+Shift+T switches any time."
            trailing: Component {
                Switch {
                    objectName: "start-in-tv-switch"
                    checked: page.startInTv
                    onToggled: page.setStartInTv(checked)
                }
            }
        }
    }

    Component {
        id: updates
        UpdateSettingsSection {}
    }

    Component {
        id: removeApp
        RemoveAppTile {}
    }

    Component {
        id: version
        SettingsTile { icon: "info"; title: page.versionTitle; subtitle: page.versionSubtitle }
    }

    Component {
        id: server
        SettingsTile { icon: "dns"; title: "Server"; subtitle: page.serverUrl }
    }

    Component {
        id: signedInAs
        SettingsTile {
            icon: "person"
            title: "Signed in as " + page.userName
            subtitle: "@" + page.username
        }
    }

    Component {
        id: signOut
        SettingsTile {
            icon: "logout"
            title: "Sign out"
            trailing: Component {
                SecondaryButton {
                    objectName: "sign-out"
                    label: "Sign out"
                    compact: true
                    action: function() { page.signOut() }
                }
            }
        }
    }
}
