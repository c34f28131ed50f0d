import QtQuick
import Ombla

// Holds one view that is made afresh whenever `key` changes, and only
// then: a card keyed by what the server saved keeps its edits across
// re-reads that leave the key alone.
Item {
    id: root
    property string key: ""
    property Component component: null
    readonly property alias item: loader.item

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    Loader {
        id: loader
        width: root.width
        sourceComponent: root.component
    }
    onKeyChanged: {
        loader.sourceComponent = null
        loader.sourceComponent = Qt.binding(function() { return root.component })
    }
}
