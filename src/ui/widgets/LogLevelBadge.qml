import QtQuick
import Ombla

// The level of one log line as a small coloured box.
Rectangle {
    id: badge

    property string level

    readonly property color levelColor: LogViewRules.levelColor(level)

    implicitWidth: 52
    implicitHeight: label.implicitHeight + 6
    width: 52
    radius: 4
    color: Qt.rgba(levelColor.r, levelColor.g, levelColor.b, 0.14)
    border.width: 1
    border.color: Qt.rgba(levelColor.r, levelColor.g, levelColor.b, 0.45)

    Text {
        id: label
        objectName: "logLevelBadgeText"
        anchors.centerIn: parent
        width: parent.width - 4
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: LogViewRules.levelLabel(badge.level)
        color: badge.levelColor
        font.bold: true
        font.pixelSize: 11
        font.letterSpacing: 0.6
    }
}
