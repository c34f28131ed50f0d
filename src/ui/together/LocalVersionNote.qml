import QtQuick
import Ombla

// Under the ready button when the finished download is a local version of
// the title: timings may differ a little from everyone else's copy.
Row {
    id: root
    property real maxWidth: 420
    objectName: "local-version-note"
    spacing: 6
    KitIcon {
        name: "info"
        size: 16
        color: "#FFB8AFAA"
    }
    Text {
        width: Math.min(implicitWidth, root.maxWidth - 22)
        text: "You're playing a different version, so timings may be slightly off."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
}
