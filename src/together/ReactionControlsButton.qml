import QtQuick
import QtQuick.Controls
import Ombla

// The "Reactions" button of a title page: clears the user's own reactions
// on the title and hides or shows other people's. It shows only when there
// is something to manage on a server that can clear reactions.
Item {
    id: root
    property var titleId: 0
    property real size: 38
    objectName: "reaction-controls"

    EntryWatch {
        id: summary
        entry: root.titleId > 0 ? "reactionSummaryProvider" : ""
        arg: root.titleId
    }
    readonly property var menuState: ReactionActions.menu(summary.hasValue && !summary.error ? summary.value : undefined)
    visible: menuState.shown
    width: visible ? size : 0
    height: visible ? size : 0

    ConfirmAction { id: confirm }

    function _snack(text, ms) {
        const host = CardRules.lookUp(root, "snackHost")
        if (text && host && root.visible)
            host.show(text, ms)
    }
    function clearMine() {
        const count = summary.value.mine
        const q = ReactionActions.question(root.titleId, count)
        const title = root.titleId
        confirm.ask("Clear", q.message, q.title, true, function(yes) {
            if (!yes)
                return
            ReactionActions.clearMine(title).then(function(text) { root._snack(text, 4000) })
        })
    }
    function toggleOthers() {
        ReactionActions.setOthersHidden(root.titleId, !root.menuState.othersHidden).then(function(text) {
            root._snack(text, 4000)
        })
    }

    CircleIconButton {
        anchors.fill: parent
        size: root.size
        icon: root.menuState.othersHidden ? "comments_disabled" : "add_reaction"
        tooltip: "Reactions"
        action: function() { menu.open() }
    }

    Menu {
        id: menu
        objectName: "reaction-controls-menu"
        y: root.height + 4
        background: Rectangle {
            implicitWidth: 280
            color: "#F21C1719"
            border.color: "#26FFFFFF"
            radius: 10
        }
        MenuItem {
            objectName: "reactions-clear-mine"
            height: 48
            enabled: root.menuState.clearEnabled
            onTriggered: root.clearMine()
            contentItem: Text {
                text: root.menuState.clearText
                textFormat: Text.PlainText
                color: parent.enabled ? "white" : "#73FFFFFF"
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { color: parent.highlighted ? "#26FFFFFF" : "transparent"; radius: 6 }
        }
        MenuItem {
            objectName: "reactions-hide-others"
            height: 48
            onTriggered: root.toggleOthers()
            contentItem: Text {
                text: root.menuState.hideText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { color: parent.highlighted ? "#26FFFFFF" : "transparent"; radius: 6 }
        }
    }
}
