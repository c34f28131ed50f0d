import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The series has no further episode: a last card before the session ends.
Item {
    id: root
    property string titleName: ""
    // The other participants' names as one line; empty when none.
    property string withNames: ""
    objectName: "end-of-season"
    width: body.width
    height: body.height

    property real v: 0
    NumberAnimation on v { from: 0; to: 1; duration: 800; easing.type: Easing.OutElastic; easing.amplitude: 1; easing.period: 0.4 }
    scale: 0.6 + 0.4 * v
    opacity: Math.max(0, Math.min(1, v))

    RectangularGlow {
        anchors.fill: body
        glowRadius: 30
        cornerRadius: 18 + 30
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
    }
    Rectangle {
        id: body
        width: column.implicitWidth + 64
        height: column.implicitHeight + 48
        radius: 18
        color: "#F2161012"
        border.width: 1
        border.color: "#33FFFFFF"
        Column {
            id: column
            anchors.centerIn: parent
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "That's the end of the season 🎉"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.weight: Font.ExtraBold
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "end-of-season-line"
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: SessionViews.seasonEndLine(root.titleName, root.withNames)
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
            }
        }
    }
}
