import QtQuick
import QtQuick.Controls
import Ombla

// "Watch together with…": every start of a session asks here whom to
// invite. pick(done) waits for the circles and connections, then opens
// (unless the view that asked has gone meanwhile); done(audience) on
// "Invite" or Enter, done(null) on "Cancel" or when dismissed.
Popup {
    id: dialog
    property var _done: null
    property var _answer: null
    property bool _asking: false

    function pick(done) {
        _done = done
        _answer = null
        people.load()
    }
    function _finish(audience) {
        _answer = audience
        close()
    }

    AudiencePickerModel {
        id: people
        onLoaded: if (dialog._done) dialog.open()
        onQueryCleared: search.forceActiveFocus()
        onStrangersFound: function(text) { strangers.ask(text) }
        onFinished: function(audience) { dialog._finish(audience) }
    }

    objectName: "audience-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    height: Math.min(implicitHeight, 620)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onOpened: search.forceActiveFocus()
    onClosed: {
        var done = _done
        var answer = _answer
        _done = null
        _answer = null
        strangers.close()
        people.reset()
        if (typeof done === "function")
            done(answer)
    }
    Component.onDestruction: _done = null

    contentItem: Column {
        width: dialog.availableWidth
        spacing: 12
        Text {
            text: "Watch together with…"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        TextField {
            id: search
            objectName: "audience-search"
            visible: people.searchShown
            width: parent.width
            leftPadding: 34
            placeholderText: people.hint
            placeholderTextColor: "#FF857B77"
            color: "white"
            background: Rectangle {
                radius: 8
                color: "#14FFFFFF"
                border.color: search.activeFocus ? "#66FFFFFF" : "#33FFFFFF"
            }
            text: people.query
            onTextEdited: people.query = text
            Keys.onReturnPressed: people.enter()
            Keys.onEnterPressed: people.enter()
            KitIcon {
                name: "search"
                size: 18
                color: "#FFB8AFAA"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Flow {
            visible: people.chips.length > 0
            width: parent.width
            spacing: 8
            Repeater {
                model: people.chips
                delegate: Rectangle {
                    required property var modelData
                    objectName: "audience-circle-" + modelData.id
                    readonly property bool selected: modelData.selected
                    width: chipText.implicitWidth + 24
                    height: 32
                    radius: 16
                    color: selected ? "white" : Qt.rgba(1, 1, 1, 0.1)
                    border.color: selected ? "white" : "#40FFFFFF"
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: parent.selected ? "black" : "white"
                        font.pixelSize: 14
                        font.weight: parent.selected ? 700 : 500
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: people.tapChip(modelData.id)
                    }
                }
            }
        }
        Item {
            visible: people.body === "spinner"
            width: parent.width
            height: 48
            BusyIndicator {
                objectName: "audience-loading"
                anchors.centerIn: parent
                width: 28
                height: 28
                running: parent.visible
            }
        }
        Text {
            objectName: "audience-empty"
            visible: people.body === "empty"
            width: parent.width
            text: people.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        ListView {
            id: list
            objectName: "audience-list"
            visible: people.body === "list"
            width: parent.width
            height: Math.min(contentHeight, 360)
            clip: true
            model: people.rows
            delegate: CheckDelegate {
                required property var modelData
                objectName: "audience-person-" + modelData.id
                width: ListView.view.width
                enabled: !modelData.needsUpdate
                // A text puts the box at the row's end (the row draws the name).
                text: modelData.user.name
                checked: modelData.picked
                onToggled: people.toggle(modelData.id)
                background: Rectangle { color: parent.hovered ? "#14FFFFFF" : "transparent"; radius: 8 }
                contentItem: Row {
                    spacing: 12
                    UserAvatar {
                        size: 28
                        name: modelData.user.name
                        avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: modelData.user.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 15
                        }
                        Text {
                            objectName: modelData.needsUpdate ? "audience-update-" + modelData.id : ""
                            visible: modelData.line !== ""
                            text: modelData.line
                            textFormat: Text.PlainText
                            color: modelData.needsUpdate ? "#FFFFC56B" : "#FFB8AFAA"
                            font.pixelSize: 12
                        }
                    }
                }
            }
            footer: Column {
                width: list.width
                spacing: 8
                topPadding: 6
                Text {
                    objectName: "audience-no-match"
                    visible: people.noMatchLine !== ""
                    text: people.noMatchLine
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                ItemDelegate {
                    objectName: "audience-request"
                    visible: people.requestShown
                    width: parent.width
                    enabled: !people.requesting
                    onClicked: people.sendRequest()
                    contentItem: Row {
                        spacing: 12
                        KitIcon {
                            name: "person_add"
                            size: 22
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            width: parent.width - 34
                            Text {
                                objectName: "audience-request-title"
                                width: parent.width
                                text: people.requestTitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 15
                            }
                            Text {
                                width: parent.width
                                text: "Only works with their exact username. Once they accept, you can invite them."
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: "#FFB8AFAA"
                                font.pixelSize: 12
                            }
                        }
                    }
                }
                Text {
                    objectName: "audience-request-reply"
                    visible: people.requestReply !== undefined
                    width: parent.width
                    text: people.requestReply !== undefined ? people.requestReply : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
            }
        }
        Row {
            width: parent.width
            spacing: 8
            Text {
                objectName: "audience-footer"
                width: parent.width - cancel.width - invite.width - 16
                anchors.verticalCenter: parent.verticalCenter
                text: people.footer
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Button {
                id: cancel
                objectName: "audience-cancel"
                flat: true
                text: "Cancel"
                onClicked: dialog.close()
                contentItem: Text {
                    text: cancel.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                }
            }
            PrimaryButton {
                id: invite
                objectName: "audience-invite"
                compact: true
                label: "Invite"
                icon: "send"
                action: people.pickedCount > 0 ? function() { people.invite() } : null
            }
        }
    }

    // "Invite them together?": anything but "Invite anyway" returns to the
    // picker with nothing changed.
    Popup {
        id: strangers
        property string text: ""
        property bool _go: false
        function ask(t) {
            text = t
            _go = false
            open()
        }
        objectName: "audience-strangers"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 32 : 420)
        modal: true
        focus: true
        padding: 22
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: "#80000000" }
        background: Rectangle { color: Theme.surface; radius: 12; border.color: "#33FFFFFF" }
        onClosed: {
            if (_go)
                people.confirmStrangers()
            else if (dialog.opened)
                search.forceActiveFocus()
        }
        contentItem: Column {
            spacing: 14
            Text {
                text: "Invite them together?"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.weight: 800
            }
            Text {
                objectName: "audience-strangers-text"
                width: strangers.availableWidth
                text: strangers.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Button {
                    id: back
                    objectName: "audience-strangers-back"
                    flat: true
                    text: "Go back"
                    onClicked: strangers.close()
                    contentItem: Text {
                        text: back.text
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                AccentButton {
                    objectName: "audience-strangers-ok"
                    compact: true
                    label: "Invite anyway"
                    action: function() {
                        strangers._go = true
                        strangers.close()
                    }
                }
            }
        }
    }
}
