import QtQuick
import QtQuick.Controls
import Ombla

// A titled group of settings rows on one panel; the title in small grey
// capitals. `rowFor` gives the component of a part's identity.
Column {
    id: section
    property string title: ""
    property string key: ""
    property var parts: []
    property var rowFor: function(part) { return null }

    objectName: key.length > 0 ? "settings-section-" + key : ""
    spacing: 8

    Label {
        visible: section.title.length > 0
        text: section.title.toUpperCase()
        textFormat: Text.PlainText
        color: "#FF857B77"
        font.pixelSize: 12
        font.letterSpacing: 1.2
        font.weight: 600
    }
    Rectangle {
        width: section.width
        height: rows.implicitHeight
        radius: 10
        // A block without a title brings its own heading and panel.
        color: section.title.length > 0 ? Theme.surfaceHigh : "transparent"
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: section.parts
                delegate: Column {
                    width: rows.width
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                    Loader {
                        objectName: "settings-part-" + modelData
                        width: parent.width
                        sourceComponent: section.rowFor(modelData)
                    }
                }
            }
        }
    }
}
