import QtQuick
import Ombla

// An icon in a colour beside a wrapping text, aligned at the top.
Row {
    id: notice
    property string icon: ""
    property color tint: "#FFB8AFAA"
    property string text: ""
    spacing: 10
    KitIcon { name: notice.icon; size: 20; color: notice.tint }
    Text {
        objectName: "notice-text"
        width: notice.width - 30
        text: notice.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 14
    }
}
