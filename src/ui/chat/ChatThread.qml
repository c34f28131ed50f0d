import QtQuick
import QtQuick.Controls
import Ombla

// The whole session chat, newest at the bottom, in runs of one sender;
// rows are built only as they scroll into view.
Item {
    id: root
    property var myId: undefined
    property string emptyText: ""
    readonly property alias list: view

    // The tooltip of the pack picture under the pointer: one for the
    // thread, made on the first hover over a picture.
    property var _tip: null
    property string _hinted: ""
    function _hint() {
        var p = hover.point.position
        var row = hover.hovered ? view.itemAt(p.x + view.contentX, p.y + view.contentY) : null
        var at = row ? row.mapFromItem(view, p.x, p.y) : null
        var picture = row ? row.pictureAt(at.x, at.y) : ({})
        var hint = picture.hint !== undefined ? picture.hint : ""
        if (hint === _hinted)
            return
        _hinted = hint
        if (hint === "") {
            if (_tip)
                _tip.close()
            return
        }
        if (!_tip)
            _tip = tipComponent.createObject(root)
        _tip.parent = row
        _tip.text = hint
        _tip.x = picture.x + picture.size / 2 - _tip.implicitWidth / 2
        _tip.y = picture.y - _tip.implicitHeight - 4
        _tip.open()
    }

    Text {
        objectName: "thread-empty"
        anchors.centerIn: parent
        visible: rows.count === 0
        // Laid out only while it shows: its emoji's picture is costly to
        // read. Made before the watch and the rows, it is completed (and
        // laid out) after them, once the messages are in: made after,
        // it laid out the empty text of the moment before they came.
        text: visible ? root.emptyText : ""
        textFormat: Text.PlainText
        color: "#FF8A8A8A"
        font.pixelSize: 14
    }
    EntryWatch { id: chat; entry: "chatProvider" }
    // One watch of the packs for all rows.
    EmojiCatalog { id: packs }
    ChatThreadModel {
        id: rows
        // The state whole: its messages as a script list would be turned
        // into an array of 200 objects and back.
        messages: chat.hasValue ? chat.value : []
        myId: root.myId
        newestFirst: true
    }
    // What a row makes only when it needs it: the avatar of the first of a
    // run of someone else's messages when it is a preset or a photo (an
    // initial on its gradient is drawn with the row), and a server's pack
    // picture (the app's own are drawn with the row).
    Component {
        id: avatarOf
        UserAvatar {
            objectName: "bubble-avatar"
            size: 30
        }
    }
    Component {
        id: pictureOf
        EmojiPicture {}
    }
    Component {
        id: tipComponent
        ToolTip {}
    }
    // The scroll bar shows only while the list moves or the pointer is on
    // it, so it is made the first time the pointer comes over the list or
    // the list moves: made with the thread, its items and states were a
    // good part of the thread's making.
    function _needBar() {
        if (view.ScrollBar.vertical)
            return
        var bar = barComponent.createObject(view)
        view.ScrollBar.vertical = bar
        // Made during a movement, it would not know of it until the next.
        if (view.movingVertically)
            bar.active = true
    }
    Component {
        id: barComponent
        ScrollBar {}
    }
    ListView {
        id: view
        objectName: "chat-thread"
        anchors.fill: parent
        visible: rows.count > 0
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: rows.rows
        reuseItems: true
        onMovementStarted: root._needBar()
        // One hover handler for the pictures of every row: the tooltip of
        // the one under the pointer.
        HoverHandler {
            id: hover
            onPointChanged: root._hint()
            onHoveredChanged: {
                root._needBar()
                root._hint()
            }
        }
        delegate: ChatThreadRow {
            width: view.width
            catalog: packs.catalog
            avatar: avatarOf
            picture: pictureOf
            Accessible.role: Accessible.StaticText
            Accessible.name: spoken
        }
    }
}
