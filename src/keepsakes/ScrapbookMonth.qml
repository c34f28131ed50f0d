import QtQuick
import Ombla

// One month of the scrapbook: its name and count, then its stubs wrapped
// in as many columns as the width holds.
//
// A tile is cheap (one item); its stub, a score of pictures and texts drawn
// into a picture of its own, is made only when the tile first comes near the
// screen. A few screens away the stub gives up its picture, and further
// away the stub itself is let go. Opening the page thus costs the stubs on
// screen, and however long the year, only the stubs about the screen are
// held.
Item {
    id: section
    // {name, count, stubs: [{keepsake, number, id, label}]}
    property var month: null
    signal opened(var keepsake, int number)
    // The band of the month that is on screen, in its own coordinates.
    property real viewTop: -1e9
    property real viewHeight: 2e9
    // Whether the month sits where the page put it. A month is made at the
    // top of the page's column and moved to its place a moment later: until
    // then its tiles would all take themselves for near the screen.
    property bool placed: true
    // How far from the screen, in screens, a made stub keeps its picture,
    // and how far it is kept at all. Both are wide: with software GL a
    // picture made again costs some 20 ms and a stub made again more, so a
    // scroll back and forth through a long year that gave them up within a
    // few screens ran at half the frame rate.
    property real pictureScreens: 12
    property real keepScreens: 24

    readonly property int columns: KeepsakeViews.columns(width)
    readonly property real tileWidth: KeepsakeViews.tileWidth(width)
    readonly property real tileHeight: 224 * tileWidth / 520
    readonly property real rowPitch: tileHeight + 24
    readonly property int count: month ? month.stubs.length : 0
    readonly property int rows: Math.ceil(count / columns)

    // The rows within a tile's height of the screen, whose stubs are made
    // and drawn before they scroll in, the rows within pictureScreens
    // screens of it, whose stubs keep their pictures, and the rows within
    // keepScreens, whose stubs are kept. Whole rows, so a tile looks again
    // only when a row crosses a bound, not on every frame.
    readonly property real _tilesTop: heading.height + 16
    function _firstRow(bandTop) {
        return Math.max(0, Math.floor((bandTop - _tilesTop - tileHeight) / rowPitch) + 1)
    }
    function _lastRow(bandBottom) {
        return Math.min(rows - 1, Math.ceil((bandBottom - _tilesTop) / rowPitch) - 1)
    }
    readonly property int firstNear: placed ? _firstRow(viewTop - tileHeight) : 0
    readonly property int lastNear: placed ? _lastRow(viewTop + viewHeight + tileHeight) : -1
    readonly property int firstPictured: _firstRow(viewTop - pictureScreens * viewHeight)
    readonly property int lastPictured: _lastRow(viewTop + viewHeight + pictureScreens * viewHeight)
    readonly property int firstKept: _firstRow(viewTop - keepScreens * viewHeight)
    readonly property int lastKept: _lastRow(viewTop + viewHeight + keepScreens * viewHeight)
    objectName: month ? "scrapbook-month-" + month.key : ""
    implicitHeight: tiles.y + tiles.height

    SectionTitle {
        id: heading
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
    // The tiles in rows of `columns`, 24 apart both ways. Their places follow
    // from their index, so a tile knows where it is, and whether it is near
    // the screen, from the moment it is made.
    Item {
        id: tiles
        objectName: "scrapbook-tiles"
        y: section._tilesTop
        width: section.width
        height: section.rows > 0 ? section.rows * section.rowPitch - 24 : 0
        Repeater {
            model: section.month ? section.month.stubs : []
            // The tile itself: where the stub goes, what it says to
            // assistive technologies, and the stub once made.
            delegate: Loader {
                id: tile
                required property var modelData
                required property int index
                objectName: "stub-" + modelData.id
                x: index % section.columns * (section.tileWidth + 24)
                y: row * section.rowPitch
                width: section.tileWidth
                height: section.tileHeight
                z: item && item.hovered ? 1 : 0
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.onPressAction: section.opened(modelData.keepsake, modelData.number)

                readonly property int row: Math.floor(index / section.columns)
                readonly property bool near: row >= section.firstNear && row <= section.lastNear
                readonly property bool pictured: row >= section.firstPictured && row <= section.lastPictured
                readonly property bool kept: row >= section.firstKept && row <= section.lastKept
                property bool made: false
                onNearChanged: if (near) made = true
                onKeptChanged: if (!kept) made = false
                Component.onCompleted: made = near
                active: made

                sourceComponent: Item {
                    readonly property bool hovered: mouse.containsMouse
                    property real shown: mouse.containsMouse && !section.reduced ? 1.025 : 1
                    Behavior on shown { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

                    // The stub with room around it for its shadows.
                    Item {
                        // Away from the screen a stub is see-through, not
                        // hidden: a hidden item's nodes leave the scene graph
                        // and come back as new ones, so each stub scrolling in
                        // or out made the renderer rebuild and upload the whole
                        // scene again and rebuild the stub's texts. See-through
                        // nodes stay where they are, the renderer passes over
                        // them, and their picture is not drawn.
                        opacity: tile.near ? 1 : 0
                        // Drawn once into a picture of its own, shadows
                        // included, when it first comes near: a scroll then
                        // moves one picture per stub instead of drawing its
                        // score of parts. The picture (with its depth buffer,
                        // about 1 MB) is given up further away and drawn
                        // again on the way back. (A layer's source rectangle
                        // larger than its item would be squeezed into the
                        // item, so the item holds the margin.)
                        layer.enabled: tile.pictured
                        layer.smooth: true
                        // At the size it is shown, not the stub's own: a
                        // third fewer pixels to draw and to hold, and drawn
                        // on screen pixel for pixel. (The hover growth
                        // stretches it by a fortieth.)
                        layer.textureSize: Qt.size(Math.ceil(width * tile.width / 520 * tile.Screen.devicePixelRatio),
                                                   Math.ceil(height * tile.width / 520 * tile.Screen.devicePixelRatio))
                        width: stub.width + 2 * stub.shadowMargin
                        height: stub.height + 2 * stub.shadowMargin
                        x: (tile.width - width) / 2
                        y: (tile.height - height) / 2
                        scale: tile.width / 520 * parent.shown
                        TicketStub {
                            id: stub
                            x: shadowMargin
                            y: shadowMargin
                            keepsake: tile.modelData.keepsake
                            number: tile.modelData.number
                        }
                    }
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
    }
    readonly property bool reduced: KeepsakeViews.reduceMotion()
}
