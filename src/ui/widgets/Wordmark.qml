import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The mark and "ombla" in three runs on one baseline: the middle letters
// through the warm gradient, the outer ones with a soft shadow. A plain item
// around the row, so what a user of the wordmark puts in it (a tap area
// filling it) lies over the whole and is not laid out as one more run.
Item {
    id: root
    property real markHeight: 32
    readonly property string product: "ombla"

    implicitWidth: line.width
    implicitHeight: line.height
    Accessible.role: Accessible.StaticText
    Accessible.name: "Ombla"

    Row {
        id: line
        spacing: root.markHeight * 0.2

        OmblaMark {
            markHeight: root.markHeight * 0.72
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        Row {
            id: word
            Accessible.ignored: true
            Run { id: first; text: root.product.slice(0, 1); shadowed: true }
            Item {
                width: middle.width
                height: middle.height
                Run { id: middle; text: root.product.slice(1, 3); visible: false }
                LinearGradient {
                    anchors.fill: parent
                    source: middle
                    start: Qt.point(0, 0)
                    end: Qt.point(width, 0)
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#FFFFB53D" }
                        GradientStop { position: 0.55; color: "#FFFF5A36" }
                        GradientStop { position: 1; color: "#FFFF4F9A" }
                    }
                }
            }
            Run { text: root.product.slice(3); shadowed: true }
        }
    }

    component Run: Item {
        id: run
        property alias text: label.text
        property bool shadowed: false
        width: label.width
        height: label.height
        Text {
            id: label
            textFormat: Text.PlainText
            font.family: "Roboto"
            font.weight: 900
            font.pixelSize: root.markHeight
            font.letterSpacing: -0.045 * root.markHeight
            lineHeight: 1.0
            color: "#FFFFF3E8"
            visible: !run.shadowed
        }
        DropShadow {
            anchors.fill: label
            visible: run.shadowed
            source: label
            radius: 12
            samples: 25
            horizontalOffset: 0
            verticalOffset: 0
            color: "#66000000"
        }
    }
}
