import QtQuick
import QtQuick.Controls
import Ombla

// Settings' "Clear all my reactions": how many the user left everywhere,
// and a button that asks before deleting them all. Only on servers that
// can clear reactions.
Item {
    id: root
    objectName: "clear-reactions-tile"
    EntryWatch { id: caps; entry: "canClearReactionsProvider" }
    readonly property bool offered: caps.hasValue && caps.value === true
    EntryWatch { id: summary; entry: root.offered ? "reactionSummaryProvider" : ""; arg: 0 }
    readonly property var loaded: summary.hasValue && !summary.error ? summary.value : undefined
    readonly property int mine: loaded !== undefined ? loaded.mine : 0
    visible: offered
    implicitHeight: offered ? tile.implicitHeight + 1 : 0

    ConfirmAction { id: confirm }

    function clearAll() {
        const q = ReactionActions.question(0, root.mine)
        confirm.ask("Clear", q.message, q.title, true, function(yes) {
            if (!yes)
                return
            ReactionActions.clearMine(0).then(function(text) {
                const host = CardRules.lookUp(root, "snackHost")
                if (text && host && root.visible)
                    host.show(text, 4000)
            })
        })
    }

    SettingsTile {
        id: tile
        width: parent.width
        visible: root.offered
        icon: "add_reaction"
        title: "Clear all my reactions"
        subtitle: ReactionActions.clearAllLine(root.loaded)
        trailing: Component {
            Button {
                objectName: "clear-all-reactions"
                flat: true
                enabled: root.mine > 0
                text: "Clear…"
                palette.buttonText: "#FFFF5A5F"
                onClicked: root.clearAll()
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        visible: root.offered
        color: "#1AFFFFFF"
    }
}
