import QtQuick
import QtQuick.Controls
import Ombla

// The end cards of a film watched together and the wrap card, as plain
// views of the session part: the step line, the time left, the step's
// phase, Next and Done. The end flow and game views take these places.
FocusScope {
    id: root
    property var session: null
    objectName: root.session && root.session.wrappedUp ? "wrap-card" : "end-flow-layer"

    Rectangle {
        anchors.fill: parent
        color: "#F0101010"
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: if (root.session) root.session.stepActivity()
        onPressed: if (root.session) root.session.stepActivity()
    }
    Keys.onPressed: function(event) {
        if (!root.session)
            return
        if (event.key === Qt.Key_Escape)
            root.session.stepNext()
        else
            root.session.stepActivity()
        event.accepted = true
    }

    Column {
        anchors.centerIn: parent
        spacing: 14
        visible: root.session !== null && root.session.endFlowOpen
        Text {
            objectName: "end-step-line"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.session ? root.session.stepLine : ""
            color: "white"
            font.pixelSize: 18
        }
        Text {
            objectName: "end-step-phase"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.session && root.session.endSteps.length > 0
                  ? root.session.phaseOf(root.session.endSteps[root.session.stepIndex]) + " · " + root.session.secondsLeft + " s"
                  : ""
            color: "#FFB0B0B0"
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Button {
                objectName: "end-next"
                text: root.session ? root.session.stepButton : ""
                onClicked: root.session.stepNext()
            }
            Button {
                objectName: "end-done"
                text: "Close the end cards for everyone"
                onClicked: root.session.finishEndFlow(true)
            }
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 8
        visible: root.session !== null && root.session.wrappedUp
        Text {
            objectName: "wrap-title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.session ? root.session.wrapTitle : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
        }
        Text {
            objectName: "wrap-text"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.session ? root.session.wrapText : ""
            color: "white"
            font.pixelSize: 18
        }
    }
}
