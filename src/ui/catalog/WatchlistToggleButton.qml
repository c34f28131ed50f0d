import QtQuick
import QtQuick.Controls
import Ombla

// Puts a title on the user's side of "Our List" or takes it off: a plus
// that morphs into a check, a ring thrown on an add, and a heart badge when
// everybody in the group wants the title. Every toggle of the same title
// follows the same list, so a change from elsewhere morphs this one too.
Item {
    id: toggle
    property var titleCard: null
    property var knownPeople: []
    property real size: 40

    readonly property var titleId: titleCard ? titleCard.id : 0
    readonly property var userId: auth.hasValue && auth.value.user ? auth.value.user.id : 0
    readonly property bool knownOn: {
        for (var i = 0; i < knownPeople.length; ++i)
            if (knownPeople[i].id === userId)
                return true
        return false
    }
    readonly property bool knownAll: {
        var ids = {}
        var n = 0
        for (var i = 0; i < knownPeople.length; ++i) {
            if (!(knownPeople[i].id in ids)) {
                ids[knownPeople[i].id] = true
                ++n
            }
        }
        return n > 1
    }
    readonly property bool on: onList.hasValue && onList.value !== undefined ? onList.value : knownOn
    readonly property bool all: allWant.hasValue && allWant.value !== undefined ? allWant.value : knownAll
    readonly property bool hovered: mouse.containsMouse
    property real morph: 0
    property real burst: 0
    property var _seen: undefined

    objectName: "watchlist-toggle-" + titleId
    width: size
    height: size
    Accessible.role: Accessible.Button
    Accessible.name: CardRules.toggleTooltip(on)

    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: onList; entry: "onMyListProvider"; arg: toggle.titleId }
    EntryWatch { id: allWant; entry: "titleAllWantProvider"; arg: toggle.titleId }

    function _sync() {
        if (_seen === undefined) {
            morph = on ? 1 : 0
        } else if (on !== _seen) {
            if (on) {
                morphAnim.from = morph
                morphAnim.to = 1
                morphAnim.restart()
                burstAnim.restart()
            } else {
                morphAnim.from = morph
                morphAnim.to = 0
                morphAnim.restart()
            }
        }
        _seen = on
    }
    onOnChanged: Qt.callLater(_sync)
    Component.onCompleted: _sync()

    function tap() {
        var host = CardRules.lookUp(toggle, "snackHost")
        CardActions.toggleOnList(toggle.titleCard, !toggle.on).then(function(message) {
            if (message && host)
                host.show(message.text, message.durationMs)
        })
    }

    NumberAnimation {
        id: morphAnim
        target: toggle
        property: "morph"
        duration: 420
    }
    NumberAnimation {
        id: burstAnim
        target: toggle
        property: "burst"
        from: 0
        to: 1
        duration: 650
        onStopped: toggle.burst = 0
    }

    Item {
        id: disc
        anchors.fill: parent
        scale: morphAnim.running ? 1 + 0.14 * Math.sin(Math.PI * toggle.morph) : 1
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: toggle.hovered ? "#33FFFFFF" : "#990B0809"
            border.width: 1.6
            border.color: toggle.hovered || toggle.on ? "white" : "#B3FFFFFF"
            Behavior on color { ColorAnimation { duration: 150 } }
            Behavior on border.color { ColorAnimation { duration: 150 } }
        }
        PlusCheckPainter {
            objectName: "plusCheck"
            anchors.centerIn: parent
            width: toggle.size * 0.5
            height: width
            t: CardRules.easeInOutCubic(Math.max(0, Math.min(1, toggle.morph)))
            color: "white"
            strokeWidth: CardRules.strokeWidth(toggle.size)
        }
    }
    Rectangle {
        objectName: "burst"
        visible: toggle.burst > 0 && toggle.burst < 1
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: Qt.rgba(1, 0.42, 0.62, 0.9 * (1 - toggle.burst))
        border.width: (1 - toggle.burst) * 3 + 0.5
        scale: 1 + 0.9 * CardRules.easeOutCubic(toggle.burst)
    }
    Item {
        id: heart
        objectName: "heartBadge"
        visible: toggle.all && toggle.on
        readonly property real heartSize: CardRules.heartSize(toggle.size)
        width: heartSize + 5
        height: width
        x: toggle.width - width + 4
        y: -4
        scale: visible ? 1 : 0
        Behavior on scale { NumberAnimation { duration: 450; easing.type: Easing.OutElastic } }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "#FFFF4F8B"
        }
        KitIcon {
            anchors.centerIn: parent
            name: "favorite"
            size: heart.heartSize
            color: "white"
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.tap()
    }
    ToolTip.visible: hovered
    ToolTip.text: CardRules.toggleTooltip(on)
}
