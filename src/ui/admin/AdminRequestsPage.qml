import QtQuick
import QtQuick.Controls
import Ombla

// The media requests that wait for an answer, each with Approve and
// Decline, and below them the twelve most recent answered ones, where a
// failed one can be retried. Every answer reads the shared list again.
Column {
    id: page
    objectName: "admin-requests-page"
    spacing: 16

    EntryWatch { id: requests; entry: "requestsProvider" }

    function _decline(request) {
        var name = request.name
        var id = request.id
        var d = declineDialog.createObject(page, { heading: "Decline " + name + "?" })
        d.ask(function(note) {
            // Cancel, Escape and a tap outside give no note at all.
            if (note === undefined || !page.visible)
                return
            AdminActions.declineRequest(page, id, name, note)
        })
    }

    AdminAsync {
        width: page.width
        watch: requests
        content: Component {
            Column {
                id: body
                readonly property var lists: AdminViews.splitRequests(requests.value)
                spacing: 16
                AdminPageHeader {
                    width: body.width
                    title: "Requests"
                    subtitle: AdminViews.requestsSubtitle(body.lists.pending.length)
                }
                AdminCard {
                    objectName: "waiting-requests"
                    visible: body.lists.pending.length > 0
                    width: body.width
                    title: "Waiting"
                    Column {
                        spacing: 12
                        Repeater {
                            model: body.lists.pending
                            delegate: Item {
                                id: row
                                required property var modelData
                                readonly property string name: modelData.name
                                objectName: "admin-request-" + modelData.id
                                width: parent.width
                                height: Math.max(69, texts.implicitHeight)
                                ArtView {
                                    id: poster
                                    width: 46
                                    height: 69
                                    path: row.modelData.posterUrl !== undefined ? row.modelData.posterUrl : ""
                                    artWidth: 92
                                    seed: row.modelData.tmdbId
                                    clip: true
                                }
                                Column {
                                    id: texts
                                    anchors.left: poster.right
                                    anchors.leftMargin: 14
                                    anchors.right: buttons.left
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 3
                                    Text {
                                        width: parent.width
                                        text: AdminViews.requestTitle(row.modelData)
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: "white"
                                        font.pixelSize: 15
                                        font.weight: 700
                                    }
                                    Text {
                                        objectName: "request-asked-" + row.modelData.id
                                        width: parent.width
                                        text: AdminViews.requestAsked(row.modelData)
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: "#FFB8AFAA"
                                        font.pixelSize: 13
                                    }
                                    Text {
                                        objectName: "request-note-" + row.modelData.id
                                        visible: row.modelData.note !== ""
                                        width: parent.width
                                        text: "“" + row.modelData.note + "”"
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        color: "white"
                                        font.italic: true
                                        font.pixelSize: 13
                                    }
                                }
                                Row {
                                    id: buttons
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    PrimaryButton {
                                        objectName: "approve-" + row.modelData.id
                                        compact: true
                                        label: "Approve"
                                        action: function() {
                                            AdminActions.approveRequest(page, row.modelData.id, row.name)
                                        }
                                    }
                                    SecondaryButton {
                                        objectName: "decline-" + row.modelData.id
                                        compact: true
                                        label: "Decline"
                                        action: function() { page._decline(row.modelData) }
                                    }
                                }
                            }
                        }
                    }
                }
                AdminCard {
                    objectName: "recent-requests"
                    visible: body.lists.recent.length > 0
                    width: body.width
                    title: "Recent"
                    Column {
                        spacing: 4
                        Repeater {
                            model: body.lists.recent
                            delegate: Item {
                                id: recent
                                required property var modelData
                                objectName: "recent-request-" + modelData.id
                                width: parent.width
                                height: 44
                                Column {
                                    anchors.left: parent.left
                                    anchors.right: retry.left
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        width: parent.width
                                        text: AdminViews.requestTitle(recent.modelData)
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: "white"
                                        font.pixelSize: 14
                                    }
                                    Text {
                                        objectName: "recent-line-" + recent.modelData.id
                                        width: parent.width
                                        text: AdminViews.requestRecentLine(recent.modelData)
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: "#FFB8AFAA"
                                        font.pixelSize: 12
                                    }
                                }
                                AdminTextButton {
                                    id: retry
                                    objectName: "retry-" + recent.modelData.id
                                    visible: recent.modelData.status === "failed"
                                    width: visible ? implicitWidth : 0
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: "Retry"
                                    onClicked: AdminActions.retryRequest(page, recent.modelData.id,
                                                                         recent.modelData.name)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: declineDialog
        AdminDialog {
            id: d
            objectName: "decline-dialog"
            destroyOnClose: true
            bodyWidth: 380
            onOpened: note.forceActiveFocus()
            TextField {
                id: note
                objectName: "decline-note"
                width: parent.width
                placeholderText: "A note for them (optional)"
            }
            actions: [
                Button {
                    objectName: "cancel-decline"
                    flat: true
                    text: "Cancel"
                    onClicked: d.close()
                },
                AccentButton {
                    objectName: "confirm-decline"
                    compact: true
                    label: "Decline"
                    action: function() { d.finish(note.text) }
                }
            ]
        }
    }
}
