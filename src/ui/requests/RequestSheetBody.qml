import QtQuick
import QtQuick.Controls
import Ombla

// The sheet's form: the overview, what the server or the user already
// has, the season picker, the note, automatic download, the outcome of
// the last send and the send button.
Column {
    id: body
    property var form: null
    property var requests: null
    property var sheet: null
    readonly property var detail: form ? form.detail : null
    readonly property bool asked: detail !== null && detail.request !== undefined
    spacing: 18

    Text {
        objectName: "request-sheet-overview"
        visible: !!(body.detail && body.detail.overview !== "")
        width: parent.width
        text: body.detail ? body.detail.overview : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFD9D2CE"
        font.pixelSize: 15
    }

    RequestNoticeBox {
        objectName: "request-in-library"
        visible: !!(body.form && body.form.inLibraryNotice)
        width: parent.width
        icon: RequestRules.tone("ready").icon
        tint: RequestRules.tone("ready").color
        title: "Some of this is already in Ombla"
        line: body.detail && body.detail.isShow ? "You can still ask for seasons that are missing." : ""
        button: Component {
            SecondaryButton {
                objectName: "request-in-library-open"
                compact: true
                label: "Open"
                action: function() { body.sheet.openTitle(body.detail.titleId) }
            }
        }
    }

    RequestAlreadyNotice {
        objectName: "request-already"
        visible: body.asked
        width: parent.width
        request: body.asked ? body.form.alreadyRequest(body.requests ? body.requests.value : undefined) : null
        sheet: body.sheet
    }

    Column {
        id: formColumn
        objectName: "request-form"
        visible: !body.asked
        width: parent.width
        spacing: 18

        Column {
            objectName: "season-picker"
            visible: !!(body.detail !== null && body.detail.isShow)
            width: parent.width
            spacing: 10
            Text {
                text: "Which seasons?"
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Row {
                visible: !!(body.form && body.form.loading && body.detail.seasons.length === 0)
                spacing: 10
                Repeater {
                    model: 3
                    Shimmer { width: 120; height: 52; radius: 10 }
                }
            }
            Flow {
                visible: !!(!(body.form && body.form.loading && body.detail.seasons.length === 0))
                width: parent.width
                spacing: 10
                Repeater {
                    model: body.form ? body.form.seasonChips : []
                    SeasonChip {
                        required property var modelData
                        objectName: modelData.key
                        label: modelData.label
                        line: modelData.line
                        selected: modelData.selected
                        onClicked: body.form.toggleSeason(modelData.number)
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: note.implicitHeight + 20
            radius: 10
            color: "#FF241F21"
            border.color: note.activeFocus ? "#FF857B77" : "#FF3A3335"
            KitIcon { id: noteIcon; x: 12; y: 12; name: "edit_note"; size: 22; color: "#FFB8AFAA" }
            TextArea {
                id: note
                objectName: "request-note"
                anchors.left: noteIcon.right
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Add a note 💌 (optional)"
                placeholderTextColor: "#FF857B77"
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: "white"
                background: null
                onTextChanged: {
                    if (text.length > 500)
                        text = text.substring(0, 500)
                    body.form.note = text
                }
            }
        }

        Rectangle {
            objectName: "request-auto-download"
            width: parent.width
            height: autoText.implicitHeight + 24
            radius: 10
            color: "#FF241F21"
            KitIcon { id: laptop; x: 14; anchors.verticalCenter: parent.verticalCenter; name: "laptop"; size: 24; color: "white" }
            Column {
                id: autoText
                anchors.left: laptop.right
                anchors.leftMargin: 12
                anchors.right: autoSwitch.left
                anchors.verticalCenter: parent.verticalCenter
                Text { text: "Download to this computer when it's ready"; color: "white"; font.pixelSize: 15; font.weight: Font.DemiBold }
                Text { text: "It'll start on its own, so it's ready to watch offline."; color: "#FFB8AFAA"; font.pixelSize: 13 }
            }
            Switch {
                id: autoSwitch
                objectName: "request-auto-switch"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                checked: body.form ? body.form.autoDownload : true
                onToggled: body.form.autoDownload = checked
            }
        }

        Loader {
            width: parent.width
            active: !!(body.form && body.form.hasConflict)
            visible: active
            sourceComponent: body.form && body.form.conflictRequest !== undefined ? conflictAsked : conflictHave
        }
        Component {
            id: conflictAsked
            RequestAlreadyNotice {
                objectName: "request-conflict-asked"
                request: body.form.conflictRequest
                sheet: body.sheet
            }
        }
        Component {
            id: conflictHave
            RequestNoticeBox {
                objectName: "request-conflict-have"
                icon: RequestRules.tone("ready").icon
                tint: RequestRules.tone("ready").color
                title: "Good news, it's already in Ombla!"
                button: body.form.conflictTitleId !== undefined ? openButton : null
                Component {
                    id: openButton
                    PrimaryButton {
                        objectName: "request-conflict-open"
                        compact: true
                        label: "Open"
                        icon: "play_arrow"
                        action: function() { body.sheet.openTitle(body.form.conflictTitleId) }
                    }
                }
            }
        }

        RequestNoticeBox {
            objectName: "request-error"
            visible: !!(body.form && body.form.errorText !== "")
            width: parent.width
            icon: "error_outline"
            tint: "#FFFF7A7A"
            title: body.form ? body.form.errorText : ""
        }

        RequestSendButton {
            objectName: "request-send"
            width: parent.width
            text: body.form ? body.form.requestLabel : ""
            busy: !!(body.form && body.form.sending)
            action: body.form && !body.form.hasConflict ? function() { body.form.send() } : null
        }
    }
}
