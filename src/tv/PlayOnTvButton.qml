import QtQuick
import QtQuick.Controls
import QtQml.Models
import Ombla

// The title page's "Play on TV": a menu of the paired TVs; the chosen one
// plays the page's file, and the page says whether it could. Nothing shows
// without the remote on the server or without a paired TV.
Item {
    id: button
    property var detail: null
    property var file: null

    visible: tvs.shown && file !== null
    width: visible ? 40 : 0
    height: visible ? 40 : 0

    PlayOnTvState {
        id: tvs
        onSnack: function(text) {
            var host = CardRules.lookUp(button, "snackHost")
            if (host)
                host.show(text, 0)
        }
    }

    CircleIconButton {
        objectName: "play-on-tv"
        anchors.fill: parent
        size: 40
        icon: "cast"
        tooltip: "Play on TV"
        action: function() { menu.open() }
    }

    Menu {
        id: menu
        objectName: "play-on-tv-menu"
        y: button.height
        Instantiator {
            model: tvs.tvs
            MenuItem {
                objectName: "play-on-tv-" + modelData.deviceId
                height: 48
                text: modelData.label
                onTriggered: tvs.play(modelData.deviceId, button.file.id)
            }
            onObjectAdded: function(index, item) { menu.insertItem(index, item) }
            onObjectRemoved: function(index, item) { menu.removeItem(item) }
        }
    }
}
