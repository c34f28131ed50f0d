import QtQuick
import QtQuick.Controls
import Ombla

// A person's connections with "Remove", their open connection requests and
// "Link with someone", inside the person detail.
Column {
    id: section
    // The person's User.
    property var person: null
    readonly property var personId: person ? person.id : 0
    readonly property string personName: person ? AdminKit.userName(person) : ""
    spacing: 8

    EntryWatch {
        id: links
        entry: "adminPersonLinksProvider"
        arg: section.personId
    }
    ConfirmAction { id: confirm }

    signal linkWanted(var first)

    function _remove(connection) {
        var other = connection.user.id
        var otherName = AdminKit.userName(connection.user)
        var id = section.personId
        confirm.ask("Remove", "They'll stop seeing each other. Neither is told who removed it.",
                    "Remove " + section.personName + " and " + otherName + "'s connection?", true,
                    function(yes) {
            if (yes && section.visible)
                AdminPeopleActions.removeConnection(section, id, other)
        })
    }

    ProgressBar {
        objectName: "connections-loading"
        visible: links.loading
        width: section.width
        indeterminate: true
    }
    Text {
        objectName: "connections-failed"
        visible: !links.loading && !links.hasValue && links.error !== ""
        text: "Couldn't load their connections."
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 14
    }
    Column {
        visible: links.hasValue && !links.loading
        width: section.width
        spacing: 8
        Text {
            objectName: "connections-nobody"
            visible: links.hasValue && links.value.connections.length === 0
            text: "Nobody yet."
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Repeater {
            model: links.hasValue ? links.value.connections : []
            delegate: Item {
                id: row
                required property var modelData
                objectName: "admin-connection-" + modelData.user.id
                width: section.width
                height: Math.max(36, texts.implicitHeight)
                UserAvatar {
                    id: avatar
                    anchors.verticalCenter: parent.verticalCenter
                    size: 28
                    name: AdminKit.userName(row.modelData.user)
                    avatar: row.modelData.user.avatar !== undefined ? row.modelData.user.avatar : ""
                }
                Column {
                    id: texts
                    anchors.left: avatar.right
                    anchors.leftMargin: 10
                    anchors.right: remove.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        spacing: 8
                        Text {
                            text: AdminKit.userName(row.modelData.user)
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                            font.weight: 600
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PartnerChip {
                            visible: row.modelData.partner
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Text {
                        objectName: "connection-line"
                        width: parent.width
                        text: AdminPeople.connectionLine(row.modelData)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "#FF857B77"
                        font.pixelSize: 12
                    }
                }
                AdminTextButton {
                    id: remove
                    objectName: "admin-remove-" + row.modelData.user.id
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Remove"
                    onClicked: section._remove(row.modelData)
                }
            }
        }
        Repeater {
            model: links.hasValue ? links.value.requests : []
            delegate: Text {
                required property var modelData
                objectName: "connection-request-" + modelData.id
                width: section.width
                text: AdminPeople.requestLine(modelData)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FF857B77"
                font.pixelSize: 13
            }
        }
        SecondaryButton {
            objectName: "admin-link-with"
            compact: true
            label: "Link with someone"
            icon: "link"
            action: function() { section.linkWanted(section.personId) }
        }
    }
}
