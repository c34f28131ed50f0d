import QtQuick
import Ombla

// "Ann & Bob are typing" with three bouncing dots, on a layer of its own
// so the dots repaint nothing else. Its line, dots, their animation and
// the layer are made only once it shows: a view holds one hidden most of
// the time.
Rectangle {
    id: root
    property var users: []
    property real v: 0

    objectName: "typing-indicator"
    implicitWidth: content.implicitWidth + 24
    implicitHeight: content.implicitHeight + 12
    radius: 20
    color: "#CC000000"
    layer.enabled: visible

    Loader {
        id: content
        anchors.centerIn: parent
        active: root.visible
        sourceComponent: Component {
            Row {
                spacing: 6
                NumberAnimation {
                    target: root
                    property: "v"
                    from: 0; to: 1; duration: 1100
                    loops: Animation.Infinite
                    running: true
                }
                Text {
                    objectName: "typing-line"
                    anchors.verticalCenter: parent.verticalCenter
                    text: ChatRules.typingLine(root.users)
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    height: 9
                    Repeater {
                        model: 3
                        delegate: Rectangle {
                            required property int index
                            width: 5
                            height: 5
                            radius: 2.5
                            color: "#B3FFFFFF"
                            y: 4 - 4 * Math.max(0, Math.min(1, Math.sin(2 * Math.PI
                                                                   * (((root.v - 0.15 * index) % 1 + 1) % 1))))
                        }
                    }
                }
            }
        }
    }
}
