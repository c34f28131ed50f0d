import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The big letter in the middle of the screen while a jump runs. Each
// letter is its own item, so one letter replacing another cross-fades.
Item {
    id: bubble
    // The letter shown, or undefined for none.
    property var letter: undefined
    width: 124
    height: 124
    enabled: false

    Component {
        id: face
        Item {
            id: one
            property string text: ""
            readonly property bool leaving: state === "out"
            width: 124
            height: 124
            opacity: 0
            scale: 0.6
            objectName: "bubble-" + text

            RectangularGlow {
                anchors.fill: box
                glowRadius: 20
                cornerRadius: 28 + glowRadius
                color: "#99000000"
            }
            Rectangle {
                id: box
                anchors.fill: parent
                radius: 28
                color: "#E6161012"
                border.width: 1
                border.color: "#14FFFFFF"
            }
            Text {
                id: glyph
                anchors.centerIn: parent
                text: one.text
                font.pixelSize: 68
                font.weight: 900
                lineHeight: 1
                color: "white"
                visible: false
            }
            LinearGradient {
                anchors.fill: glyph
                source: glyph
                start: Qt.point(0, 0)
                end: Qt.point(0, glyph.height)
                gradient: Gradient {
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 1; color: "#FFB3B8" }
                }
            }

            states: [
                State { name: "in"; PropertyChanges { target: one; opacity: 1; scale: 1 } },
                State { name: "out"; PropertyChanges { target: one; opacity: 0; scale: 1 } }
            ]
            transitions: [
                Transition {
                    to: "in"
                    NumberAnimation { properties: "opacity"; duration: 260; easing.type: Easing.OutCubic }
                    NumberAnimation { properties: "scale"; duration: 260; easing.type: Easing.OutBack }
                },
                Transition {
                    to: "out"
                    SequentialAnimation {
                        NumberAnimation { properties: "opacity"; duration: 260; easing.type: Easing.InQuad }
                        ScriptAction { script: one.destroy() }
                    }
                }
            ]
            Component.onCompleted: state = "in"
        }
    }

    // The letter the newest face shows, so a repeated value adds none.
    property var shown: undefined
    function show(next) {
        if (next === shown)
            return
        shown = next
        for (var i = 0; i < bubble.children.length; ++i) {
            var child = bubble.children[i]
            if (child.text !== undefined && !child.leaving)
                child.state = "out"
        }
        if (next !== undefined && next !== null && next !== "")
            face.createObject(bubble, { text: next })
    }
    onLetterChanged: show(letter)
    Component.onCompleted: show(letter)
}
