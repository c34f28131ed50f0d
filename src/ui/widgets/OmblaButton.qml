import QtQuick
import Ombla

// The one button behind the primary, secondary and accent buttons. It is
// enabled exactly when it has an action.
Item {
    id: root
    property string label: ""
    property string icon: ""
    property Component leading: null
    property var action: null
    property color fill: "white"
    property color hoverFill: "#FFD9D9D9"
    property color foreground: "black"
    property bool compact: false

    readonly property bool active: typeof action === "function"
    readonly property bool hovered: active && mouse.containsMouse
    readonly property real textSize: compact ? 14 : 17
    readonly property real padH: compact ? 16 : 26
    readonly property real padV: compact ? 8 : 11
    // Disabled: the fill with its opacity set to 50 %.
    readonly property color background: !active ? Qt.rgba(fill.r, fill.g, fill.b, 0.5)
                                                : hovered ? hoverFill : fill

    // The row takes only the space it needs; the label shrinks first.
    readonly property real besideLabel: (lead.active ? lead.implicitWidth + 10 : 0)
                                        + (glyph.visible ? glyph.implicitWidth + 8 : 0)
    implicitWidth: besideLabel + text.implicitWidth + 2 * padH
    implicitHeight: Math.max(text.implicitHeight, glyph.visible ? glyph.implicitHeight : 0,
                             lead.active ? lead.implicitHeight : 0) + 2 * padV
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        id: face
        objectName: "buttonFace"
        anchors.fill: parent
        radius: 4
        color: root.background
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 0
        Loader {
            id: lead
            active: root.leading !== null
            sourceComponent: root.leading
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: lead.active ? 10 : 0; height: 1 }
        KitIcon {
            id: glyph
            visible: !lead.active && root.icon.length > 0
            name: root.icon
            size: root.textSize + 11
            color: root.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: glyph.visible ? 8 : 0; height: 1 }
        Text {
            id: text
            text: root.label
            textFormat: Text.PlainText
            color: root.foreground
            font.pixelSize: root.textSize
            font.weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
            width: Math.max(0, Math.min(implicitWidth, root.width - 2 * root.padH - root.besideLabel))
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        id: mouse
        objectName: "buttonMouse"
        anchors.fill: parent
        hoverEnabled: root.active
        enabled: root.active
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.action()
    }
}
