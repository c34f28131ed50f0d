import QtQuick
import QtQuick.Controls
import Ombla

// The admin panel's travel boxes: each paired box with its state, and
// pairing a new one. The list refetches whenever the trips version moves.
Column {
    id: page
    objectName: "travel-box-page"
    spacing: 20

    EntryWatch { id: boxes; entry: "adminBoxesProvider" }

    AdminPageHeader {
        width: page.width
        title: "Travel Box"
        subtitle: "A small server you fill at home and take on trips. It works with no internet."
        AccentButton {
            objectName: "pair-box"
            compact: true
            icon: "add_link"
            label: "Pair a box"
            action: function() { pairDialog.createObject(page).open() }
        }
    }

    AdminAsync {
        width: page.width
        watch: boxes
        content: Component {
            Column {
                spacing: 14
                AdminCard {
                    visible: boxes.value.length === 0
                    width: parent.width
                    Text {
                        objectName: "no-box"
                        text: "No box yet. Start one with deploy/docker-compose.box.yml on a Pi, a mini PC or a laptop, then pair it here within 30 minutes."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 15
                    }
                }
                Repeater {
                    model: boxes.value
                    delegate: BoxCard {
                        required property var modelData
                        width: parent.width
                        box: modelData
                        host: page
                    }
                }
            }
        }
    }

    component BoxCard: AdminCard {
        id: card
        property var box: ({})
        // The page, which asks the questions of the menu's steps.
        property Item host: null
        readonly property var view: TripViews.boxCard(box)
        objectName: "box-" + box.id

        Column {
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(boxName.implicitHeight, more.height)
                Rectangle {
                    id: dot
                    width: 10
                    height: 10
                    radius: 5
                    color: card.box.online ? "#FF6FF0D2" : "#FF857B77"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: boxName
                    anchors.left: dot.right
                    anchors.leftMargin: 10
                    anchors.right: emoji.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.box.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 20
                    font.weight: 700
                }
                Text {
                    id: emoji
                    anchors.right: more.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.box.fingerprint.emoji
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                }
                KitIconButton {
                    id: more
                    objectName: "box-more-" + card.box.id
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "more_vert"
                    tooltip: "More"
                    action: function() { menu.popup(more, 0, more.height) }
                }
            }
            Text {
                objectName: "box-facts-" + card.box.id
                width: parent.width
                text: card.view.facts
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Text {
                objectName: "box-too-old-" + card.box.id
                visible: card.view.tooOld
                width: parent.width
                text: "Update the box: it is older than this server supports."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFFF5A5F"
                font.pixelSize: 14
            }
            Text {
                objectName: "box-pack-" + card.box.id
                visible: card.view.packing
                width: parent.width
                text: card.view.packLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 14
            }
            ThinProgress {
                visible: card.view.showBar
                width: parent.width
                value: card.view.fraction
            }
            Flow {
                visible: card.box.trips.length > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: card.box.trips
                    delegate: TripChip {
                        required property var modelData
                        icon: "luggage"
                        label: modelData.name + ": " + TripViews.stateLabel(modelData.state)
                        colour: TripViews.stateColour(modelData.state, Theme.accent)
                    }
                }
            }
        }

        Menu {
            id: menu
            objectName: "box-menu-" + card.box.id
            MenuItem {
                objectName: "box-rename-" + card.box.id
                text: "Rename"
                onTriggered: card.host._rename(card, card.box)
            }
            MenuItem {
                objectName: "box-update-" + card.box.id
                text: "Update now"
                onTriggered: TripViews.updateBox(card, card.box.id)
            }
            MenuItem {
                objectName: "box-unpair-" + card.box.id
                text: "Unpair"
                onTriggered: card.host._unpair(card, card.box, false)
            }
            MenuItem {
                id: lostItem
                objectName: "box-lost-" + card.box.id
                text: "Lost box"
                contentItem: Text {
                    text: lostItem.text
                    color: "#FFFF5A5F"
                    font: lostItem.font
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: card.host._unpair(card, card.box, true)
            }
        }
    }

    function _rename(card, box) {
        var d = renameDialog.createObject(page, { current: box.name })
        d.answered.connect(function(answer) {
            if (answer === undefined || !card)
                TripViews.refetch()
            else
                TripViews.renameBox(card, box.id, answer)
        })
        d.open()
    }
    function _unpair(card, box, lost) {
        confirm.ask(lost ? "It is lost" : "Unpair",
                    lost ? "Its trip passes stop working now, and if it ever reaches home again it clears itself."
                         : "Its trip passes stop working, and it clears its trips the next time it checks in. Trips stay, without a box.",
                    (lost ? "Lost " : "Unpair ") + box.name + "?", true,
                    function(ok) {
                        if (ok && card)
                            TripViews.unpairBox(card, box.id, lost)
                        else
                            TripViews.refetch()
                    })
    }

    ConfirmAction { id: confirm }

    Component {
        id: renameDialog
        Dialog {
            id: ask
            objectName: "rename-box-dialog"
            property string current: ""
            property bool _saved: false
            signal answered(var answer)
            parent: Overlay.overlay
            anchors.centerIn: parent
            width: 400
            modal: true
            title: "Rename the box"
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            TextField {
                id: field
                objectName: "rename-box-field"
                width: parent.width
                text: ask.current
                focus: true
                onAccepted: { ask._saved = true; ask.close() }
            }
            footer: Row {
                layoutDirection: Qt.RightToLeft
                padding: 12
                spacing: 8
                Button {
                    objectName: "rename-box-save"
                    text: "Save"
                    onClicked: { ask._saved = true; ask.close() }
                }
                Button {
                    objectName: "rename-box-cancel"
                    text: "Cancel"
                    flat: true
                    onClicked: ask.close()
                }
            }
            onOpened: field.forceActiveFocus()
            onClosed: {
                answered(_saved ? field.text : undefined)
                destroy()
            }
        }
    }

    Component {
        id: pairDialog
        PairBoxDialog {}
    }
}
