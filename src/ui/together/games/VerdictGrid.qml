import QtQuick
import QtQuick.Controls
import Ombla

// Who judged what, in a group game: a row per prediction, a column per
// author; "·" where the judge wrote it, their verdict's emoji, else "…".
Rectangle {
    id: root
    property var letters: []
    property int userId: 0
    readonly property var judges: GameLook.judges(letters)
    objectName: "verdict-grid"
    color: "#FF1B1B1B"
    radius: 12
    implicitWidth: Math.min(flick.contentWidth, 900) + 24
    implicitHeight: table.implicitHeight + 24

    Flickable {
        id: flick
        x: 12
        y: 12
        width: parent.width - 24
        height: table.implicitHeight
        contentWidth: table.implicitWidth
        contentHeight: table.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        Column {
            id: table
            Row {
                Item { width: 120; height: 26 }
                Repeater {
                    model: root.judges.length
                    Item {
                        required property int index
                        readonly property var judge: root.judges[index]
                        width: 34
                        height: 26
                        UserAvatar {
                            id: face
                            anchors.centerIn: parent
                            size: 22
                            name: parent.judge.name
                            avatar: parent.judge.avatar ? parent.judge.avatar : ""
                        }
                        MouseArea { id: tip; anchors.fill: parent; hoverEnabled: true }
                        ToolTip.visible: tip.containsMouse
                        ToolTip.text: judge.id === root.userId ? "You" : judge.name
                    }
                }
                Item { width: 12; height: 26 }
            }
            Item { width: 1; height: 6 }
            Column {
                spacing: 2
                Repeater {
                    model: root.letters.length
                    Row {
                        id: line
                        required property int index
                        readonly property var prediction: root.letters[index]
                        objectName: "grid-row-" + prediction.id
                        height: 28
                        Text {
                            width: 120
                            anchors.verticalCenter: parent.verticalCenter
                            text: line.prediction.user.id === root.userId ? "Yours" : line.prediction.user.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Repeater {
                            model: root.judges.length
                            Text {
                                required property int index
                                readonly property var judge: root.judges[index]
                                objectName: "grid-" + line.prediction.id + "-" + judge.id
                                width: 34
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignHCenter
                                text: GameLook.cell(line.prediction, judge.id)
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 17
                            }
                        }
                        Item { width: 12; height: 1 }
                        Text {
                            objectName: "grid-overall-" + line.prediction.id
                            anchors.verticalCenter: parent.verticalCenter
                            text: line.prediction.verdict ? GameLook.verdictEmoji(line.prediction.verdict) : ""
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 20
                        }
                    }
                }
            }
        }
    }
}
