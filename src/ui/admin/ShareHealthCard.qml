import QtQuick
import Ombla

// The warning about the media share: nothing while it is healthy (or its
// report is unknown); otherwise what is wrong, a few example paths, and
// Rescan, with Accept removals while removals wait for an admin. It reads
// a fresh report once it is on screen and on every live "library_health".
Item {
    id: card
    objectName: "share-health-card"
    readonly property var health: watch.hasValue ? watch.value : undefined
    readonly property bool shown: AdminViews.healthShown(health)

    implicitHeight: shown ? body.implicitHeight : 0
    height: implicitHeight
    visible: shown

    EntryWatch { id: watch; entry: "adminLibraryHealthProvider" }
    LiveEventWatch {
        types: ["library_health"]
        onArrived: watch.invalidate()
    }
    // After the first frame: every page showing the card asks afresh.
    // The card may be gone by then (another page chosen at once).
    Component.onCompleted: Qt.callLater(function() { if (watch) watch.invalidate() })

    function _rescan(accept) {
        AdminActions.scan(card, accept ? "accept" : "rescan")
    }
    function _accept() {
        var held = card.health.removalsOnHold
        confirm.ask("Accept removals", AdminViews.acceptMessage(held), "Accept removals?", true,
                    function(yes) { if (yes && card.shown) card._rescan(true) })
    }

    AdminCard {
        id: body
        objectName: "share-health"
        width: card.width
        visible: card.shown
        title: card.shown ? AdminViews.healthTitle(card.health) : ""

        Column {
            spacing: 10
            Row {
                width: parent.width
                spacing: 10
                KitIcon {
                    name: "warning"
                    size: 20
                    color: Theme.accent
                }
                Text {
                    objectName: "share-health-message"
                    width: parent.width - 30
                    text: card.shown ? card.health.message : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 15
                }
            }
            Text {
                objectName: "share-health-summary"
                readonly property string line: card.shown ? AdminViews.healthSummary(card.health) : ""
                visible: line !== ""
                width: parent.width
                text: line
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Repeater {
                model: card.shown ? card.health.examples : []
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "share-health-example-" + index
                    width: parent.width
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "#FF857B77"
                    font.pixelSize: 12
                }
            }
            Flow {
                width: parent.width
                spacing: 10
                SecondaryButton {
                    objectName: "share-rescan"
                    compact: true
                    icon: "refresh"
                    label: "Rescan"
                    action: function() { card._rescan(false) }
                }
                SecondaryButton {
                    objectName: "share-accept"
                    visible: card.shown && card.health.removalsOnHold > 0
                    compact: true
                    icon: "delete_sweep"
                    label: "Accept removals"
                    action: function() { card._accept() }
                }
            }
        }
    }

    ConfirmAction { id: confirm }
}
