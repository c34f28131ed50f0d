import QtQuick
import Ombla

// One month of the scrapbook: its name and count, then its stubs wrapped
// in as many columns as the width holds.
Column {
    id: section
    // {name, count, stubs: [{keepsake, number, id, label}]}
    property var month: null
    signal opened(var keepsake, int number)
    // The band of the month that is on screen, in its own coordinates.
    // Stubs well outside it are not drawn: each stub is a score of pictures
    // and texts, and a year of them drawn off screen on every frame of a
    // scroll costs far more than the few in view.
    property real viewTop: -1e9
    property real viewHeight: 2e9

    readonly property int columns: KeepsakeViews.columns(width)
    readonly property real tileWidth: KeepsakeViews.tileWidth(width)
    objectName: month ? "scrapbook-month-" + month.key : ""
    spacing: 16

    SectionTitle {
        width: section.width
        fontSize: 22
        title: section.month ? section.month.name : ""
        trailing: Component {
            Text {
                text: section.month ? String(section.month.count) : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 16
                font.weight: 600
            }
        }
    }
    Flow {
        id: tiles
        objectName: "scrapbook-tiles"
        width: section.width
        spacing: 24
        Repeater {
            model: section.month ? section.month.stubs : []
            delegate: Item {
                id: tile
                required property var modelData
                readonly property real grow: mouse.containsMouse && !section.reduced ? 1.025 : 1
                objectName: "stub-" + modelData.id
                width: section.tileWidth
                height: 224 * section.tileWidth / 520
                z: mouse.containsMouse ? 1 : 0
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.onPressAction: section.opened(modelData.keepsake, modelData.number)

                // Within a tile's height of the screen, so a stub is drawn
                // before it scrolls in.
                readonly property bool near: tiles.y + y + 2 * height > section.viewTop
                                             && tiles.y + y - height < section.viewTop + section.viewHeight
                // The stub with room around it for its shadows.
                Item {
                    // Far from the screen a stub is see-through, not hidden: a
                    // hidden item's nodes leave the scene graph and come back
                    // as new ones, so each stub scrolling in or out made the
                    // renderer rebuild and upload the whole scene again and
                    // rebuild the stub's texts. See-through nodes stay where
                    // they are and the renderer passes over them.
                    opacity: tile.near ? 1 : 0
                    // Drawn once into a picture of its own, shadows included,
                    // when it first comes near: a scroll then moves one
                    // picture per stub instead of drawing its score of parts.
                    // (A layer's source rectangle larger than its item would
                    // be squeezed into the item, so the item holds the margin.)
                    layer.enabled: true
                    layer.smooth: true
                    width: stub.width + 2 * stub.shadowMargin
                    height: stub.height + 2 * stub.shadowMargin
                    x: (tile.width - width) / 2
                    y: (tile.height - height) / 2
                    scale: tile.width / 520 * tile.shown
                    TicketStub {
                        id: stub
                        x: shadowMargin
                        y: shadowMargin
                        keepsake: tile.modelData.keepsake
                        number: tile.modelData.number
                    }
                }
                property real shown: grow
                Behavior on shown { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.opened(tile.modelData.keepsake, tile.modelData.number)
                }
            }
        }
    }
    readonly property bool reduced: KeepsakeViews.reduceMotion()
}
