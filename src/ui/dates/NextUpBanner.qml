import QtQuick
import Ombla

// While one of the user's nights is under way and the server named its
// next title: a countdown to it, "Start now", and "Hide" for this title.
// Cross-fades in, out and between titles.
Item {
    id: banner
    property var snackHost: null
    objectName: rules.shown ? "next-up-" + rules.key.replace(":", "-") : "no-next-up"
    width: Math.min(560, parent ? parent.width - 24 : 560)
    height: rules.shown ? box.height : 0

    NextUpBannerController { id: rules; snackHost: banner.snackHost }
    TickingNow { id: tick; period: 1000; active: rules.shown }

    Rectangle {
        id: box
        width: parent.width
        height: 67
        radius: 12
        color: "#FF2A2326"
        border.color: Theme.accent
        opacity: rules.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            ArtView {
                width: 34
                height: 51
                path: rules.poster !== undefined && rules.poster !== null ? rules.poster : ""
                artWidth: Art.bucket(68)
                label: rules.name
            }
            Text {
                objectName: "next-up-text"
                width: box.width - 8 - 34 - 10 - start.width - 10 - 40
                anchors.verticalCenter: parent.verticalCenter
                text: rules.shown ? "Next up: " + rules.name + " " + DateRules.nextUpCountdown(rules.startsAt, tick.now) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 14
            }
            AccentButton {
                id: start
                objectName: "next-up-start"
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                label: "Start now"
                action: rules.canStart ? function() { rules.start() } : null
            }
            CircleIconButton {
                objectName: "next-up-hide"
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                icon: "close"
                tooltip: "Hide"
                action: function() { rules.hide() }
            }
        }
    }
}
