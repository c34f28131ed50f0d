import QtQuick
import Ombla

// More than two pinned clocks: one bar with how much of the group is
// asleep, the avatars dimmed where it is late, unfolding into everyone's
// clock card on a tap.
Item {
    id: strip
    property var people: []
    property real stripWidth: 520
    property bool expanded: false
    signal compare(var person)
    signal showDownloads(var person)

    TickingNow { id: tick; period: 60000; active: strip.visible }
    readonly property real nowMs: tick.now.getTime()

    width: stripWidth
    height: bar.height + (expanded ? cards.implicitHeight + 12 : 0)
    clip: true
    Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    Rectangle {
        id: bar
        objectName: "clock-strip"
        width: strip.stripWidth
        height: 48
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#151B3D" }
            GradientStop { position: 1; color: "#1F3F72" }
        }
        Row {
            id: avatars
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: -4
            Repeater {
                model: strip.people.slice(0, 6)
                UserAvatar {
                    required property var modelData
                    objectName: "clock-strip-avatar-" + modelData.user.id
                    size: 24
                    name: modelData.name
                    avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                    opacity: ClockRules.lateNight(modelData, strip.nowMs) ? 0.5 : 1
                }
            }
        }
        Text {
            objectName: "clock-strip-label"
            x: avatars.x + avatars.width + 12
            width: chevron.x - x - 8
            anchors.verticalCenter: parent.verticalCenter
            text: ClockRules.sleepLabel(strip.people, strip.nowMs)
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        KitIcon {
            id: chevron
            objectName: strip.expanded ? "clock-strip-up" : "clock-strip-down"
            x: parent.width - width - 12
            anchors.verticalCenter: parent.verticalCenter
            name: strip.expanded ? "expand_less" : "expand_more"
            size: 22
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: strip.expanded = !strip.expanded
        }
    }
    Flow {
        id: cards
        y: bar.height + 12
        width: strip.stripWidth
        spacing: 12
        visible: strip.expanded
        Repeater {
            model: strip.expanded ? strip.people : []
            Item {
                required property var modelData
                objectName: "clock-" + modelData.user.id
                width: face.width
                height: face.height
                TheirClockCard {
                    id: face
                    person: parent.modelData
                    cardWidth: 300
                    onCompare: function(p) { strip.compare(p) }
                    onShowDownloads: function(p) { strip.showDownloads(p) }
                }
            }
        }
    }
}
