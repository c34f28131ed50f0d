import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The one wrapper under every control a remote can reach: it registers
// with TV focus, wears the amber ring and glow while focused (whatever look
// the user chose), grows a little, takes clicks over its whole rectangle
// and answers the activate request of select by emitting `selected`.
Item {
    id: control
    default property alias content: body.data
    property real radius: 0
    property real focusScale: 1
    // Fraction of the nearest vertical scroll view's height at which the
    // control is placed when it gains focus; negative: it never scrolls.
    property real revealAt: -1
    // The box placed at revealAt instead of the control itself: a control
    // at the foot of a page's heading reveals the whole heading, so what
    // heads it stays in view with its margin above.
    property Item revealBox: null
    property string label: ""
    property bool autofocus: false
    readonly property bool focused: activeFocus

    signal selected()
    signal focusedChanged2(bool on)

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: selected()

    // The activate request of select (TvFocus offers it, nearest first).
    function activate() {
        selected()
        return true
    }

    scale: focused ? focusScale : 1
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    // The ring's and glow's strength, fading in and out with the focus.
    // Ring and glow are made only while they show, so a page of many cards
    // builds one of each, not one per card. The ring's colour is the amber
    // scaled by the strength, as a colour animation from transparent to
    // amber draws it.
    property real _glow: focused ? 1 : 0
    Behavior on _glow { NumberAnimation { duration: 160 } }
    Loader {
        anchors.fill: parent
        anchors.margins: -4
        active: control._glow > 0
        sourceComponent: Item {
            RectangularGlow {
                anchors.fill: parent
                glowRadius: 14
                spread: 0.1
                cornerRadius: Math.min(control.radius + 4 + glowRadius, Math.min(width, height) / 2)
                color: "#66FFB53D"
                opacity: control._glow
            }
            Rectangle {
                objectName: "tvFocusRing"
                anchors.fill: parent
                radius: Math.min(control.radius + 4, Math.min(width, height) / 2)
                color: "transparent"
                border.width: 4
                border.color: Qt.rgba(control._glow, control._glow * 181 / 255,
                                      control._glow * 61 / 255, control._glow)
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        clip: true
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: control.selected()
    }

    NumberAnimation {
        id: scroll
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
    }

    onActiveFocusChanged: {
        // A scroll this control started ends when focus moves on: left
        // running it would fight the next control's reveal, or undo a
        // scroll the page made since.
        if (!activeFocus)
            scroll.stop()
        if (activeFocus)
            TvFocus.focused(control)
        focusedChanged2(activeFocus)
        if (activeFocus && revealAt >= 0)
            reveal()
    }

    // Places the control at revealAt of the nearest vertical scroll view,
    // as far as its range allows; rows in between are skipped.
    function reveal() {
        var view = TvFocus.verticalScroller(control)
        // A view without a height yet belongs to a page still being built
        // (a navigator sizes its page after making it): the control is
        // already where the page opens, and placing it in a view of no
        // height would scroll the page past its start.
        if (!view || view.height <= 0)
            return
        scroll.stop()
        scroll.target = view
        scroll.to = TvFocus.revealTarget(revealBox ? revealBox : control, view, revealAt)
        scroll.start()
    }

    Component.onCompleted: {
        TvFocus.add(control)
        if (autofocus)
            forceActiveFocus()
    }
    Component.onDestruction: TvFocus.remove(control)
}
