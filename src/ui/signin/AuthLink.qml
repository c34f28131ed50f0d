import QtQuick
import QtQuick.Controls
import Ombla

// A small text button; strong links are the accent colour. Without a
// press action the link is disabled.
AbstractButton {
    id: link
    property string label: ""
    property var pressAction: null
    property bool strong: false

    text: label
    enabled: typeof pressAction === "function"
    padding: 4
    hoverEnabled: true
    Accessible.name: label
    HoverHandler { cursorShape: link.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Text {
        text: link.label
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: link.strong ? 700 : 500
        font.underline: link.hovered && link.enabled
        color: link.strong ? "#FFFFB53D" : "#FFB8AFAA"
        opacity: link.enabled ? 1 : 0.45
        horizontalAlignment: Text.AlignHCenter
    }
    background: null
    onClicked: if (typeof pressAction === "function") pressAction()
}
