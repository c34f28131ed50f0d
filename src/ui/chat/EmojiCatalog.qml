import QtQuick
import Ombla

// The packs catalogue for the emoji views; an empty one outside the
// registry (a picture rendered off screen), so tokens stay text.
EntryWatch {
    entry: "packsProvider"
    readonly property var catalog: hasValue ? value : ChatRules.emptyCatalog()
}
