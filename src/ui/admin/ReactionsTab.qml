import QtQuick
import QtQuick.Controls
import Ombla

// The eight quick reactions of the player, for everyone or for one circle.
// Picks stay unsaved until "Save"; choosing another scope drops them.
AdminCard {
    id: tab
    objectName: "reactions-tab"
    property var dialogs: null
    // The circle whose tray is shown; undefined: the server-wide tray.
    property var circleId: undefined
    // The tray with unsaved changes; undefined while there are none.
    property var edited: undefined
    title: "Reaction tray"
    trailing: scopes.length > 0 ? scopeControl : null

    EmojiCatalog { id: packs }
    EntryWatch { id: circles; entry: "circlesProvider" }
    EntryWatch { id: scopeTray; entry: "trayReactionsProvider"; arg: PacksViews.trayCircle(tab.circleId) }
    readonly property var scopes: circles.hasValue ? PacksViews.scopes(circles.value) : []
    readonly property var current: PacksViews.tray(tab.edited, scopeTray.hasValue ? scopeTray.value : undefined,
                                                   packs.catalog)

    function _pick(index) {
        var d = picker.createObject(tab, { catalog: packs.catalog })
        d.ask(function(entry) {
            if (entry !== undefined && tab.visible)
                tab.edited = PacksViews.withSlot(tab.current, index, entry)
        })
    }
    function _save() {
        var tray = tab.edited
        PacksActions.saveTray(tab, tab.circleId, tray).then(function(ok) {
            if (ok && tab && tab.visible)
                tab.edited = undefined
        })
    }
    function _choose(index) {
        tab.circleId = index > 0 ? tab.scopes[index - 1].value : undefined
        tab.edited = undefined
    }

    Component {
        id: scopeControl
        ComboBox {
            objectName: "reactions-circle"
            width: 240
            model: ["Everyone (server-wide)"].concat(tab.scopes.map(function(s) { return s.label }))
            currentIndex: {
                for (var i = 0; i < tab.scopes.length; ++i)
                    if (tab.scopes[i].value === tab.circleId)
                        return i + 1
                return 0
            }
            onActivated: function(index) { tab._choose(index) }
        }
    }
    Component {
        id: picker
        EmojiPickerDialog {}
    }

    Column {
        spacing: 16
        Text {
            width: parent.width
            text: "The eight quick reactions in the player (keys 1–8). Click one to change it."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: tab.current
                delegate: Rectangle {
                    required property int index
                    required property string modelData
                    objectName: "reaction-slot-" + index
                    readonly property string entry: modelData
                    width: 64
                    height: 72
                    radius: 10
                    color: slotMouse.containsMouse ? "#1FFFFFFF" : "#0FFFFFFF"
                    EmojiGlyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 8
                        text: modelData
                        size: 30
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        text: index + 1
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 11
                    }
                    MouseArea {
                        id: slotMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tab._pick(index)
                    }
                }
            }
        }
        Row {
            spacing: 12
            AccentButton {
                objectName: "save-reactions"
                label: "Save"
                compact: true
                action: tab.edited !== undefined ? function() { tab._save() } : null
            }
            AdminTextButton {
                objectName: "reset-reactions"
                anchors.verticalCenter: parent.verticalCenter
                label: "Back to the standard set"
                onClicked: tab.edited = PacksViews.standardTray()
            }
        }
    }
}
