import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The session moves on: the next episode's still, slowly zooming, its line
// and a bar that fills just before the player hands over to the lobby.
Item {
    id: root
    property var episode: null
    property string titleName: ""
    objectName: "up-next-card"
    width: 460
    height: body.height

    component KenBurns: Item {
        default property alias content: holder.data
        clip: true
        Item {
            id: holder
            anchors.fill: parent
            NumberAnimation on scale { from: 1.0; to: 1.12; duration: 3000; easing.type: Easing.OutQuad }
        }
    }
    component IndeterminateBar: Rectangle {
        height: 4
        radius: 3
        color: "#33FFFFFF"
        Rectangle {
            objectName: "up-next-bar"
            height: parent.height
            radius: 3
            color: Theme.accent
            NumberAnimation on width { from: 0; to: parent.width; duration: 2300 }
        }
    }

    property real v: 0
    NumberAnimation on v { from: 0; to: 1; duration: 700; easing.type: Easing.OutBack }
    scale: 0.85 + 0.15 * v
    opacity: Math.max(0, Math.min(1, v))

    RectangularGlow {
        anchors.fill: body
        glowRadius: 25
        cornerRadius: 14 + 25
        color: "#CC000000"
    }
    Rectangle {
        id: body
        width: root.width
        height: still.height + column.implicitHeight + 36
        radius: 14
        color: "#F2161012"
        border.width: 1
        border.color: "#33FFFFFF"
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: body.width; height: body.height; radius: 14 }
        }
        KenBurns {
            id: still
            width: parent.width
            height: width * 9 / 16
            ArtView {
                objectName: "up-next-still"
                anchors.fill: parent
                path: root.episode && root.episode.still !== undefined ? root.episode.still : ""
                artWidth: 780
                seed: root.episode ? root.episode.id : undefined
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "#CC161012" }
                }
            }
        }
        Column {
            id: column
            x: 20
            y: still.height + 16
            width: parent.width - 40
            Text {
                text: "UP NEXT"
                textFormat: Text.PlainText
                color: "#FFFFB3C1"
                font.pixelSize: 13
                font.weight: Font.ExtraBold
                font.letterSpacing: 2.5
            }
            Item { width: 1; height: 6 }
            Text {
                objectName: "up-next-line"
                width: parent.width
                text: root.episode ? SessionViews.upNextLine(root.episode) : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "up-next-title"
                text: root.titleName
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
            }
            Item { width: 1; height: 12 }
            IndeterminateBar { width: parent.width }
        }
    }
}
