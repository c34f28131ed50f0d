import QtQuick
import QtQuick.Controls
import Ombla

// Files and folders dropped anywhere on the window go to the import: they
// join an import under way, or open the import sheet with them. While
// something is dragged over the window an overlay says so. The sheet is
// hosted here, above every page, also when the settings page asks for it.
Item {
    id: target
    default property alias content: inner.data
    // A function returning the root navigator item, or null.
    property var navigatorContext: null
    property bool _dragging: false
    // The open sheet, or null.
    property Popup sheet: null
    property bool _leaving: false
    Component.onDestruction: _leaving = true

    Item {
        id: inner
        anchors.fill: parent
    }

    ImportView { id: importView }

    Component {
        id: sheetComponent
        ImportSheet {}
    }

    function context() {
        return typeof navigatorContext === "function" ? navigatorContext() : null
    }

    // Opens the sheet in the context, starting a scan of the paths; an
    // open sheet stays the one sheet and takes the paths.
    function showImportSheet(context, paths) {
        if (!context)
            return
        importView.opening(paths || [])
        if (target.sheet !== null)
            return
        const popup = sheetComponent.createObject(context, {})
        target.sheet = popup
        popup.closed.connect(function() {
            // A window going away closes its popups while it takes them
            // down; there is nothing left to tidy then.
            if (!target || target._leaving)
                return
            importView.closed()
            if (target.sheet === popup)
                target.sheet = null
            popup.destroy()
        })
        popup.open()
    }

    function _drop(urls) {
        const context = target.context()
        const paths = importView.localPaths(urls)
        if (!context || paths.length === 0)
            return
        // An import under way takes the paths (during a scan, a match or
        // an import the controller ignores them). A review whose sheet was
        // closed grows in the sheet, not out of sight.
        if (importView.dropAdds && (target.sheet !== null || importView.busy))
            importView.add(paths)
        else
            showImportSheet(context, paths)
    }

    Connections {
        target: ImportSheetOpener
        function onOpenWanted(paths) { target.showImportSheet(target.context(), paths) }
    }

    DropArea {
        objectName: "import-drop-area"
        anchors.fill: parent
        onEntered: function(drag) {
            target._dragging = true
            drag.accept(Qt.CopyAction)
        }
        onExited: target._dragging = false
        onDropped: function(drop) {
            target._dragging = false
            drop.accept(Qt.CopyAction)
            target._drop(drop.urls)
        }
    }

    Rectangle {
        objectName: "import-drop-overlay"
        anchors.fill: parent
        visible: target._dragging
        color: "#CC000000"
        Rectangle {
            anchors.centerIn: parent
            width: panel.implicitWidth + 96
            height: panel.implicitHeight + 72
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: Theme.slot(7)
            Column {
                id: panel
                anchors.centerIn: parent
                spacing: 14
                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "download"
                    size: 56
                    color: "white"
                }
                Text {
                    text: "Drop to import into Ombla"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 22
                    font.weight: 700
                }
            }
        }
    }
}
