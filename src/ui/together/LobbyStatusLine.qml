import QtQuick
import Ombla

// The lobby's one-line status: a new text fades in while it slides up from
// 0.4 of its height below, over 350 ms, as the old one fades out.
Item {
    id: root
    property string text: ""
    property string _shown: ""
    objectName: "lobby-status"
    implicitWidth: Math.max(a.implicitWidth, b.implicitWidth)
    implicitHeight: a.implicitHeight
    width: implicitWidth
    height: implicitHeight

    property bool _onA: true
    onTextChanged: {
        if (text === _shown)
            return
        _shown = text
        _onA = !_onA
        swap.restart()
    }
    Component.onCompleted: { _shown = text; a.text = text }

    Text {
        id: a
        objectName: root._onA ? "lobby-status-text" : ""
        anchors.horizontalCenter: parent.horizontalCenter
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    Text {
        id: b
        objectName: root._onA ? "" : "lobby-status-text"
        anchors.horizontalCenter: parent.horizontalCenter
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        font.weight: Font.DemiBold
        opacity: 0
    }

    ParallelAnimation {
        id: swap
        readonly property Text incoming: root._onA ? a : b
        readonly property Text outgoing: root._onA ? b : a
        onStarted: incoming.text = root._shown
        NumberAnimation { target: swap.incoming; property: "opacity"; from: 0; to: 1; duration: 350 }
        NumberAnimation { target: swap.incoming; property: "y"; from: 0.4 * a.implicitHeight; to: 0; duration: 350; easing.type: Easing.OutCubic }
        NumberAnimation { target: swap.outgoing; property: "opacity"; to: 0; duration: 350 }
    }
}
