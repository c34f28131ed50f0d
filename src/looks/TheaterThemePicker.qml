import QtQuick
import QtQuick.Controls
import Ombla

// The host's choice of the session's theater theme: "None" and the five
// themes, the current one marked. It only reports a choice; the caller
// saves it.
Column {
    id: picker
    // The session's theme id, empty for none.
    property string themeId: ""
    // The themes to offer: id, label, drape, drapeShadow, trim.
    property var themes: []
    // The caption under the swatches.
    property string caption: ""
    // Called with a theme id, or "" for no theme.
    property var changedAction: null

    readonly property bool _known: {
        for (var i = 0; i < themes.length; ++i)
            if (themes[i].id === themeId)
                return true
        return false
    }
    function _pick(id) {
        if (typeof changedAction === "function")
            changedAction(id)
    }

    spacing: 0
    Text {
        text: "Theater theme"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 15
        font.weight: 600
    }
    Item { width: 1; height: 10 }
    Flow {
        width: picker.width
        spacing: 8
        TheaterSwatch {
            objectName: "theme-none"
            label: "None"
            selected: !picker._known
            onTapped: picker._pick("")
        }
        Repeater {
            model: picker.themes
            delegate: TheaterSwatch {
                required property var modelData
                objectName: "theme-" + modelData.id
                label: modelData.label
                theme: modelData
                selected: picker._known && modelData.id === picker.themeId
                onTapped: picker._pick(modelData.id)
            }
        }
    }
    Item { width: 1; height: 6 }
    Text {
        objectName: "theme-caption"
        width: picker.width
        text: picker.caption
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
}
