import QtQuick
import QtQuick.Controls
import Ombla

// The one modal sheet of the streaming views: a tap beside it does not
// close it, its content is at most 460 wide and scrolls. A view answers
// through finish(result); `answered` carries that result (undefined when
// the sheet closed without one).
Popup {
    id: sheet
    objectName: "streamingSheet"
    property Component content: null
    property var contentProperties: ({})
    property var result: undefined
    property bool _finished: false
    readonly property Item view: loader.item
    signal answered(var result)

    function finish(value) {
        if (_finished)
            return
        _finished = true
        result = value
        close()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    dim: true
    closePolicy: Popup.CloseOnEscape
    readonly property real sideMargin: parent && parent.width >= 500 ? 40 : 16
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 2) : 0
    width: parent ? Math.min(460 + 48, parent.width - 2 * sideMargin) : 508
    height: parent ? Math.min(frame.contentHeight + 44, parent.height - 48) : frame.contentHeight + 44
    padding: 0
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 14 }
    onClosed: {
        if (!_finished) {
            _finished = true
            result = undefined
        }
        answered(result)
    }

    contentItem: Flickable {
        id: frame
        objectName: "streamingSheetScroll"
        clip: true
        contentWidth: width
        contentHeight: loader.height + 44
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        Loader {
            id: loader
            x: 24
            y: 24
            width: Math.min(460, frame.width - 48)
            sourceComponent: sheet.content
            onLoaded: {
                for (var key in sheet.contentProperties)
                    item[key] = sheet.contentProperties[key]
                if (item.sheet !== undefined)
                    item.sheet = sheet
            }
        }
    }
}
