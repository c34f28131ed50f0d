import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// Another participant's rewind or switch request, with its two answers and
// a bar that drains over what is left of it (never more than 8 s). The
// prompt has no state of its own: it stays as long as the request does.
Item {
    id: root
    property var request: null
    // A function answering the server time in milliseconds.
    property var now: null
    signal answered(bool accept)

    readonly property bool isSwitch: request !== null && request !== undefined && request.isSwitch
    readonly property var titleCard: isSwitch && request.title !== undefined ? request.title : null
    // Read when the request arrives; the bar drains from there on its own.
    readonly property double leftMs: request ? SessionViews.requestBarLeft(request.expiresMs,
                                                                          typeof now === "function" ? now() : 0) : 0
    implicitWidth: 420
    implicitHeight: card.height

    Item {
        id: card
        objectName: root.request ? "request-" + root.request.id : "request"
        width: 420
        height: column.implicitHeight + 32
        opacity: 0
        transform: Translate { id: rise; y: 24 }
        // A new request enters afresh.
        onObjectNameChanged: enter.restart()
        Component.onCompleted: enter.start()
        ParallelAnimation {
            id: enter
            NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 420; easing.type: Easing.OutBack }
            NumberAnimation { target: rise; property: "y"; from: 24; to: 0; duration: 420; easing.type: Easing.OutBack }
        }

        RectangularGlow {
            anchors.fill: back
            glowRadius: 15
            cornerRadius: back.radius + 15
            color: "#AA000000"
        }
        Rectangle {
            id: back
            anchors.fill: parent
            radius: 14
            color: "#F2201A1C"
            border.width: 1
            border.color: "#33FFFFFF"
        }
        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 0
            Row {
                spacing: 12
                width: parent.width
                ArtView {
                    objectName: "request-poster"
                    visible: root.titleCard !== null
                    width: 54
                    height: 80
                    path: root.titleCard && root.titleCard.poster !== undefined ? root.titleCard.poster : ""
                    artWidth: 185
                    label: root.titleCard ? root.titleCard.name : ""
                    seed: root.titleCard ? root.titleCard.id : undefined
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: 54; height: 80; radius: 6 }
                    }
                }
                UserAvatar {
                    visible: root.titleCard === null
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    name: root.request && root.request.from.displayName !== "" ? root.request.from.displayName : "Someone"
                    avatar: root.request && root.request.from.avatar !== undefined ? root.request.from.avatar : ""
                }
                Text {
                    objectName: "request-text"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 12 - (root.titleCard !== null ? 54 : 40)
                    wrapMode: Text.Wrap
                    text: root.request ? SessionViews.requestText(root.request) : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Item { width: 1; height: 10 }
            Row {
                anchors.right: parent.right
                spacing: 6
                Button {
                    id: notNow
                    objectName: "request-not-now"
                    flat: true
                    text: "Not now (Esc)"
                    contentItem: Text {
                        text: notNow.text
                        color: "#B3FFFFFF"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: root.answered(false)
                }
                Button {
                    id: accept
                    objectName: "request-accept"
                    text: "Accept (Enter)"
                    contentItem: Text {
                        text: accept.text
                        color: "black"
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: 8; color: "white" }
                    onClicked: root.answered(true)
                }
            }
            Item { width: 1; height: 8 }
            Rectangle {
                width: parent.width
                height: 3
                radius: 2
                color: "#22FFFFFF"
                Rectangle {
                    id: fill
                    objectName: "request-bar"
                    height: parent.height
                    radius: 2
                    color: Theme.accent
                    property real fraction: 0
                    width: parent.width * fraction
                }
            }
        }
    }
    NumberAnimation {
        id: drain
        target: fill
        property: "fraction"
        to: 0
    }
    function _startBar() {
        drain.stop()
        fill.fraction = root.leftMs / 8000
        drain.from = fill.fraction
        drain.duration = Math.max(1, root.leftMs)
        if (root.leftMs > 0)
            drain.start()
    }
    onRequestChanged: _startBar()
    Component.onCompleted: _startBar()
}
