import QtQuick
import QtQuick.Controls
import Ombla

// The server's avatar packs: pictures people can pick as their avatar.
// Every change is written at once and the packs are read again after it.
Column {
    id: page
    objectName: "avatar-packs-page"
    property var dialogs: null
    spacing: 14

    EntryWatch { id: packs; entry: "adminAvatarPacksProvider" }
    EntryWatch { id: settings; entry: "adminSettingsProvider" }
    readonly property bool switchedOn: PacksViews.avatarPacksOn(settings.hasValue ? settings.value : undefined)

    // The open new-pack dialog, for tests to drive its folder choice.
    property var newDialog: null
    function _new() {
        newDialog = newPackDialog.createObject(page)
        newDialog.ask(function(done) {
            if (done === true)
                PacksActions.refreshAvatarPacks()
        })
    }

    AdminPageHeader {
        width: page.width
        title: "Avatar packs"
        subtitle: page.switchedOn ? "Pictures people can pick as their avatar."
                                  : "Avatar packs are switched off in Settings, so nobody sees them right now."
        AccentButton {
            objectName: "new-pack"
            label: "New pack"
            icon: "add"
            compact: true
            action: function() { page._new() }
        }
    }

    AdminAsync {
        width: page.width
        watch: packs
        content: Component {
            Column {
                id: list
                spacing: 14
                AdminCard {
                    visible: packs.value.length === 0
                    width: list.width
                    Text {
                        objectName: "no-avatar-packs"
                        text: "No packs yet. Make one from a folder of pictures."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FF857B77"
                        font.pixelSize: 15
                    }
                }
                Repeater {
                    model: packs.value
                    delegate: AvatarPackCard {
                        required property var modelData
                        width: list.width
                        pack: modelData
                        host: page
                    }
                }
            }
        }
    }

    Component {
        id: newPackDialog
        NewPackDialog {}
    }
    Component {
        id: nameDialog
        PackNameDialog {}
    }
    function askName(initial, done) {
        nameDialog.createObject(page, { initial: initial }).ask(done)
    }
}
