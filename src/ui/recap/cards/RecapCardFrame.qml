import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Ombla

// One picture card: a dark ground, two glows in the card's colours, a
// vignette, and over them the wordmark, the label line and the card's body.
Item {
    id: frame
    property color first: "white"
    property color last: "white"
    property string label: ""
    property bool square: false
    property string body: ""
    property var content: ({})

    clip: true
    Rectangle { anchors.fill: parent; color: "#FF0B0B0B" }
    RecapCardBlob { tint: frame.first; diameter: 760; x: -260; y: -240 }
    RecapCardBlob {
        tint: frame.last; diameter: 820
        x: frame.width + 300 - diameter; y: frame.height + 280 - diameter
    }
    // The vignette: clear in the middle, 0x99 black from 1.2 widths out.
    RadialGradient {
        anchors.fill: parent
        horizontalRadius: 1.2 * frame.width * 2
        verticalRadius: 1.2 * frame.width * 2
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.5; color: "#99000000" }
        }
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: frame.square ? 34 : 40
        anchors.rightMargin: frame.square ? 34 : 40
        anchors.topMargin: frame.square ? 34 : 46
        anchors.bottomMargin: frame.square ? 34 : 44
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Wordmark { markHeight: 24 }
            Item { Layout.fillWidth: true }
            Label {
                visible: frame.label !== ""
                text: frame.label
                textFormat: Text.PlainText
                color: "#CCFFFFFF"
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
        Loader {
            id: bodyLoader
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
    Component.onCompleted: bodyLoader.setSource("qrc:/Ombla/" + body + ".qml", { content: frame.content })
}
