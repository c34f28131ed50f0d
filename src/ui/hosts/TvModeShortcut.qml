import QtQuick
import Ombla

// Ctrl+Shift+T toggles TV mode, in both modes: the rule of when it may is
// TV mode's own.
Item {
    default property alias content: inner.data

    EntryWatch { id: tvMode; entry: "tvModeProvider" }

    Shortcut {
        sequences: ["Ctrl+Shift+T"]
        context: Qt.ApplicationShortcut
        onActivated: if (tvMode.holder) tvMode.holder.onShortcut()
    }

    Item {
        id: inner
        anchors.fill: parent
    }
}
