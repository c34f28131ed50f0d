import QtQuick
import QtQuick.Controls
import Ombla

// Short-code suggestions for a text field: while a colon and the start of
// a code stand before the caret, up to six emoji open above the field.
// The field hands its keys to handleKey first.
Item {
    id: root
    property Item field: null
    property int maxSuggestions: 6
    // The packs catalogue, from the view that holds the field and its one
    // watch of the packs.
    property var catalog: ChatRules.emptyCatalog()
    readonly property alias controller: auto
    readonly property bool open: auto.open
    // The box of suggestions while it shows.
    readonly property Item box: popup.item ? popup.item.contentItem : null

    EmojiAutocompleteState {
        id: auto
        maxSuggestions: root.maxSuggestions
        onOpenChanged: {
            if (open)
                popup.active = true
        }
    }

    function sync() {
        if (!field)
            return
        auto.catalog = root.catalog
        auto.update(field.text, field.cursorPosition)
    }
    function pick(index) {
        if (!field)
            return
        var next = auto.pick(field.text, index)
        if (next.text === undefined)
            return
        field.text = next.text
        field.cursorPosition = next.caret
        sync()
    }
    // True when the key was the suggestions' and goes no further.
    function handleKey(event) {
        if (!auto.open)
            return false
        switch (event.key) {
        case Qt.Key_Tab:
        case Qt.Key_Return:
        case Qt.Key_Enter:
            pick(auto.selected)
            return true
        case Qt.Key_Down:
            auto.moveDown()
            return true
        case Qt.Key_Up:
            auto.moveUp()
            return true
        case Qt.Key_Escape:
            auto.dismiss(field.text, field.cursorPosition)
            return true
        }
        return false
    }

    Connections {
        target: root.field
        // One update per change, even when the text and the caret move at once.
        function onTextChanged() { Qt.callLater(root.sync) }
        function onCursorPositionChanged() { Qt.callLater(root.sync) }
    }

    // Made the first time suggestions open, and kept: a composer is
    // mostly opened and typed in without them.
    Loader {
        id: popup
        active: false
        sourceComponent: Component {
            Popup {
                parent: root.field
                visible: auto.open && root.field !== null && root.field.visible
                x: -8
                y: -height - 10
                padding: 0
                closePolicy: Popup.NoAutoClose
                focus: false
                background: null
                contentItem: EmojiSuggestions {
                    items: auto.items
                    selected: auto.selected
                    onPicked: (index) => root.pick(index)
                }
            }
        }
    }
}
