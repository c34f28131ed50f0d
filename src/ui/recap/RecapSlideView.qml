import QtQuick

// What every recap slide stands in: the frame that centres the slide's one
// piece with margins of 48s at the sides and 70s above and below, lays it
// out at most `maxWidth`s wide, and shrinks it evenly when the window is
// too small for it (never enlarging it). `backdrop` lies under the frame
// across the whole slide.
Item {
    id: view
    property real s: 1
    property var enter: null
    property var clock: null
    // The slide's worded content (buildRecapSlides).
    property var content: ({})
    // replay() and close().
    property var actions: null
    property real maxWidth: 1100
    property Component backdrop: null
    readonly property real layoutWidth: Math.max(1, maxWidth * s)
    default property Item piece: null

    onPieceChanged: if (piece) piece.parent = holder

    Loader {
        anchors.fill: parent
        active: view.backdrop !== null
        sourceComponent: view.backdrop
    }
    Item {
        id: area
        anchors.fill: parent
        anchors.leftMargin: 48 * view.s
        anchors.rightMargin: 48 * view.s
        anchors.topMargin: 70 * view.s
        anchors.bottomMargin: 70 * view.s
        Item {
            id: holder
            objectName: "recap-frame"
            anchors.centerIn: parent
            width: view.piece ? view.piece.width : 0
            height: view.piece ? view.piece.height : 0
            scale: Math.min(1, area.width / Math.max(1, width), area.height / Math.max(1, height))
            // Once the entrance has run out the piece holds still: drawn
            // once into a layer, a tick of the drifting ground under it
            // only puts that picture back. Whole pixels keep the text sharp.
            readonly property bool still: view.enter !== null && view.enter.value >= 1
            layer.enabled: still
            layer.textureSize: Qt.size(Math.ceil(width * scale), Math.ceil(height * scale))
        }
    }
}
