import QtQuick
import QtQuick.Controls
import Ombla

// The home screen's hand-picked rows, in the order they show there. Every
// change is written at once and the list is read again afterwards.
Column {
    id: page
    objectName: "collections-page"
    spacing: 16

    EntryWatch { id: collections; entry: "adminCollectionsProvider" }

    function _create() {
        nameDialog.createObject(page, { name: "", note: "" }).ask(function(pair) {
            if (pair !== undefined && page.visible)
                LibraryActions.createCollection(page, pair.name, pair.note)
        })
    }

    AdminPageHeader {
        width: page.width
        title: "Collections"
        subtitle: "Hand-picked rows on the home screen, in this order."
        AccentButton {
            objectName: "add-collection"
            label: "New collection"
            icon: "add"
            compact: true
            action: function() { page._create() }
        }
    }

    AdminAsync {
        width: page.width
        watch: collections
        content: Component {
            Column {
                id: cards
                spacing: 16
                AdminCard {
                    visible: collections.value.length === 0
                    width: cards.width
                    Text {
                        objectName: "no-collections"
                        text: "No collections yet."
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 15
                    }
                }
                Repeater {
                    model: collections.value
                    delegate: CollectionCard {
                        required property var modelData
                        required property int index
                        width: cards.width
                        collection: modelData
                        first: index === 0
                        last: index === collections.value.length - 1
                        onMove: function(delta) {
                            LibraryActions.moveCollection(page, collections.value, index, delta)
                        }
                    }
                }
            }
        }
    }

    component CollectionCard: AdminCard {
        id: card
        property var collection: null
        property bool first: false
        property bool last: false
        signal move(int delta)
        readonly property int cid: collection ? collection.id : 0
        objectName: "collection-" + cid

        function _rename() {
            nameDialog.createObject(page, { name: collection.name, note: collection.note }).ask(function(pair) {
                if (pair !== undefined && card.visible)
                    LibraryActions.renameCollection(page, card.cid, pair.name, pair.note)
            })
        }
        function _delete() {
            confirm.ask("Delete", "The titles stay in the library.", "Delete \"" + collection.name + "\"?", true,
                        function(yes) {
                            if (yes && card.visible)
                                LibraryActions.deleteCollection(page, card.cid)
                        })
        }
        function _add() {
            titlePicker.createObject(page, { heading: "Add to " + collection.name }).ask(function(picked) {
                if (picked !== undefined && card.visible)
                    LibraryActions.editItems(page, card.collection, "add", -1, picked.id)
            })
        }

        Column {
            spacing: 12
            Item {
                width: parent.width
                height: 40
                Column {
                    anchors.left: parent.left
                    anchors.right: buttons.left
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "collection-name"
                        width: parent.width
                        text: card.collection ? card.collection.name : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 17
                        font.weight: 700
                    }
                    Text {
                        visible: card.collection !== null && card.collection.note !== ""
                        width: parent.width
                        text: card.collection ? card.collection.note : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "#FF857B77"
                        font.pixelSize: 13
                    }
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    KitIconButton {
                        objectName: "collection-up-" + card.cid
                        icon: "arrow_upward"
                        tooltip: "Move up"
                        enabled: !card.first
                        opacity: enabled ? 1 : 0.35
                        action: function() { if (!card.first) card.move(-1) }
                    }
                    KitIconButton {
                        objectName: "collection-down-" + card.cid
                        icon: "arrow_downward"
                        tooltip: "Move down"
                        enabled: !card.last
                        opacity: enabled ? 1 : 0.35
                        action: function() { if (!card.last) card.move(1) }
                    }
                    KitIconButton {
                        objectName: "collection-rename-" + card.cid
                        icon: "edit"
                        tooltip: "Rename"
                        action: function() { card._rename() }
                    }
                    KitIconButton {
                        objectName: "collection-delete-" + card.cid
                        icon: "delete"
                        tooltip: "Delete"
                        action: function() { card._delete() }
                    }
                }
            }
            Flickable {
                width: parent.width
                height: 210
                contentWidth: strip.width
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
                Row {
                    id: strip
                    spacing: 10
                    Repeater {
                        model: card.collection ? card.collection.titleIds : []
                        delegate: CollectionItem {
                            required property var modelData
                            required property int index
                            objectName: "collection-" + card.cid + "-item-" + modelData
                            titleId: modelData
                            canMoveLeft: index > 0
                            onRemove: LibraryActions.editItems(page, card.collection, "remove", index, 0)
                            onMoveLeft: LibraryActions.editItems(page, card.collection, "left", index, 0)
                        }
                    }
                    Rectangle {
                        objectName: "collection-add-" + card.cid
                        width: 100
                        height: 150
                        radius: 6
                        color: addMouse.containsMouse ? "#1AFFFFFF" : "#0DFFFFFF"
                        border.color: "#FF3A3033"
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            KitIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: "add"
                                size: 28
                                color: "#FFB8AFAA"
                            }
                            Text {
                                text: "Add title"
                                textFormat: Text.PlainText
                                color: "#FFB8AFAA"
                                font.pixelSize: 13
                            }
                        }
                        MouseArea {
                            id: addMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: card._add()
                        }
                    }
                }
            }
        }
    }

    component CollectionItem: Column {
        id: item
        property var titleId: 0
        property bool canMoveLeft: false
        signal remove()
        signal moveLeft()
        width: 100
        spacing: 4
        EntryWatch { id: titleCard; entry: "collectionCardProvider"; arg: item.titleId }
        ArtView {
            width: 100
            height: 150
            path: titleCard.hasValue && titleCard.value.poster ? titleCard.value.poster : ""
            artWidth: 185
            label: titleCard.hasValue ? titleCard.value.name : "#" + item.titleId
            seed: item.titleId
            clip: true
            Text {
                objectName: "item-fallback"
                visible: !titleCard.hasValue
                anchors.centerIn: parent
                text: "#" + item.titleId
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
        }
        Item {
            width: parent.width
            height: 32
            KitIconButton {
                objectName: "move-left-item-" + item.titleId
                anchors.left: parent.left
                icon: "arrow_back"
                tooltip: "Move left"
                size: 28
                enabled: item.canMoveLeft
                opacity: enabled ? 1 : 0.35
                action: function() { if (item.canMoveLeft) item.moveLeft() }
            }
            KitIconButton {
                objectName: "remove-item-" + item.titleId
                anchors.right: parent.right
                icon: "close"
                tooltip: "Remove"
                size: 28
                action: function() { item.remove() }
            }
        }
    }

    ConfirmAction { id: confirm }
    Component {
        id: titlePicker
        TitlePickerDialog {}
    }
    Component {
        id: nameDialog
        CollectionNameDialog {}
    }
}
