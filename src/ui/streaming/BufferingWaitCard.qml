import QtQuick
import Ombla

// Whom a watch-together session waits for while someone streaming
// buffers: a pill with a ring counting down on the server clock, the title
// and one or two lines. Redrawn every 250 ms while shown; takes no pointer
// input. Names come from other people and stay plain text.
Item {
    id: root
    property var session: undefined
    property var serverNow: function() { return 0 }
    property real meId: 0
    property bool large: false
    readonly property real unit: large ? 2 : 1
    property real now: 0
    readonly property var card: StreamingRules.waitCard(session, now, meId)
    objectName: "buffering-wait-card"

    implicitWidth: card ? pill.width : 0
    implicitHeight: card ? pill.height : 0
    width: implicitWidth
    height: implicitHeight

    // Never a first frame counted from a stale time.
    onVisibleChanged: if (visible) root.now = root.serverNow()

    Timer {
        interval: 250
        repeat: true
        running: root.visible && root.session !== undefined
        triggeredOnStart: true
        onTriggered: root.now = root.serverNow()
    }

    Rectangle {
        id: pill
        visible: root.card !== undefined
        width: row.implicitWidth + 32 * root.unit
        height: row.implicitHeight + 20 * root.unit
        radius: height / 2
        color: "#D9141414"

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 14 * root.unit
            Item {
                width: 48 * root.unit
                height: 48 * root.unit
                anchors.verticalCenter: parent.verticalCenter
                TimerRing {
                    objectName: "wait-ring"
                    anchors.fill: parent
                    stroke: 3 * root.unit
                    inset: 2 * root.unit
                    fraction: root.card ? root.card.ring : 0
                }
                Text {
                    objectName: "wait-seconds"
                    anchors.centerIn: parent
                    text: root.card ? root.card.leftS : ""
                    color: "white"
                    font.bold: true
                    font.pixelSize: 15 * root.unit
                    font.family: "monospace"
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2 * root.unit
                Text {
                    objectName: "wait-title"
                    width: Math.min(implicitWidth, 420 * root.unit)
                    text: root.card ? root.card.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: 16 * root.unit
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "wait-text"
                    width: Math.min(implicitWidth, 420 * root.unit)
                    text: root.card ? root.card.text : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "#CCFFFFFF"
                    font.pixelSize: 13 * root.unit
                }
            }
        }
    }
}
