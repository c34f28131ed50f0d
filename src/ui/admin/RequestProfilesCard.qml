import QtQuick
import QtQuick.Controls
import Ombla

// The request profiles: how an approved request is handed to a download
// manager. Adding and editing go through the editor; every change reads
// the list again.
AdminCard {
    id: card
    property var confirm: null

    objectName: "profiles-card"
    title: "Request profiles"
    trailing: Component {
        AdminTextButton {
            objectName: "add-profile"
            label: "Add"
            icon: "add"
            onClicked: card.edit(undefined)
        }
    }

    EntryWatch { id: list; entry: "adminRequestProfilesProvider" }

    function edit(profile) {
        var dialog = editor.createObject(card, { profile: profile })
        var id = profile === undefined ? 0 : profile.id
        dialog.ask(function(body) {
            if (body !== undefined && card)
                IntegrationsActions.saveProfile(card, id, body)
        })
    }
    function remove(row) {
        confirm.ask("Delete", "People using it fall back to the default profile.",
                    "Delete \"" + row.name + "\"?", true, function(yes) {
                        if (yes && card)
                            IntegrationsActions.deleteProfile(card, row.id)
                    })
    }

    Component {
        id: editor
        RequestProfileDialog {}
    }

    AdminAsync {
        watch: list
        content: Component {
            Column {
                readonly property var rows: IntegrationsViews.profiles(list.value)
                spacing: 4
                Text {
                    visible: parent.rows.length === 0
                    width: parent.width
                    text: "No profiles yet: approved requests use each service's defaults."
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                Repeater {
                    model: parent.rows
                    delegate: Item {
                        required property var modelData
                        objectName: "profile-" + modelData.id
                        width: parent ? parent.width : 0
                        height: 52
                        Column {
                            anchors.left: parent.left
                            anchors.right: buttons.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "profile-title-" + modelData.id
                                width: parent.width
                                text: modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 15
                                font.weight: 600
                            }
                            Text {
                                objectName: "profile-subtitle-" + modelData.id
                                width: parent.width
                                text: modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "#FFB8AFAA"
                                font.pixelSize: 13
                            }
                        }
                        Row {
                            id: buttons
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            KitIconButton {
                                objectName: "edit-profile-" + modelData.id
                                icon: "edit"
                                tooltip: "Edit"
                                action: function() { card.edit(modelData.profile) }
                            }
                            KitIconButton {
                                objectName: "delete-profile-" + modelData.id
                                icon: "delete_outline"
                                tooltip: "Delete"
                                action: function() { card.remove(modelData) }
                            }
                        }
                    }
                }
            }
        }
    }
}
