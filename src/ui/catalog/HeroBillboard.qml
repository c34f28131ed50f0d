import QtQuick
import Ombla

// The featured titles over their backdrop art. With two or more titles it
// moves on every period; the choice to rotate is made once, at the first
// show, so a refresh that changes the count neither starts nor stops it.
Item {
    id: billboard
    objectName: "HeroBillboard"
    property var titles: []
    property int periodMs: 10000
    property var router: null
    property int index: 0
    property bool hovering: hover.hovered
    readonly property int count: titles.length
    readonly property int shown: HomeRules.heroIndex(index, count)
    readonly property var detail: count > 0 ? titles[shown] : null
    readonly property bool narrow: width < 600
    readonly property real gutter: Theme.pageGutter(width)
    property bool rotates: false
    property bool decided: false
    // Taken when the billboard first shows with titles, and never again.
    function decide() {
        if (decided || !visible || count === 0)
            return
        decided = true
        rotates = count >= 2
    }
    onVisibleChanged: decide()
    onCountChanged: decide()

    height: count > 0 ? HomeRules.heroHeight(width, Window.height > 0 ? Window.height : 900) : 120
    clip: true
    Component.onCompleted: decide()

    HoverHandler { id: hover }

    SchedulerTimer {
        interval: billboard.periodMs
        repeat: true
        running: billboard.rotates && billboard.visible
        // Ticks under the pointer do nothing; the timer keeps its pace.
        onTriggered: if (!billboard.hovering && billboard.count > 0)
                         billboard.index = (billboard.shown + 1) % billboard.count
    }

    // The art and the text are keyed by the title: a new title cross-fades
    // them, 900 and 600 ms.
    HeroFade {
        objectName: "hero-art"
        anchors.fill: parent
        value: billboard.detail
        key: billboard.detail ? billboard.detail.card.id : undefined
        duration: 900
        delegate: ArtView {
            path: parent.value && parent.value.card.backdrop !== undefined ? parent.value.card.backdrop : ""
            artWidth: 1920
            verticalAlignment: Image.AlignTop
            seed: parent.value ? parent.value.card.id : undefined
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#E6000000" }
            GradientStop { position: 0.8; color: "transparent" }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#99000000" }
            GradientStop { position: 0.18; color: "transparent" }
            GradientStop { position: 0.7; color: "transparent" }
            GradientStop { position: 1; color: Theme.background }
        }
    }

    HeroFade {
        id: info
        x: billboard.gutter
        width: billboard.narrow ? billboard.width - 2 * billboard.gutter
                                : Math.max(420, Math.min(720, billboard.width * 0.42))
        height: billboard.height
        anchors.bottom: parent.bottom
        anchors.bottomMargin: billboard.narrow ? 36 : billboard.height * 0.2
        value: billboard.detail
        key: billboard.detail ? billboard.detail.card.id : undefined
        duration: 600
        delegate: Item {
            HeroInfo {
                width: parent.width
                anchors.bottom: parent.bottom
                detail: parent.parent ? parent.parent.value : null
                boardWidth: billboard.width
            }
        }
    }

    Row {
        objectName: "hero-dots"
        visible: billboard.count >= 2
        anchors.right: parent.right
        anchors.rightMargin: billboard.gutter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: billboard.narrow ? 12 : billboard.height * 0.22
        spacing: 6
        Repeater {
            model: billboard.count
            Rectangle {
                required property int index
                objectName: "hero-dot-" + index
                width: index === billboard.shown ? 22 : 8
                height: 8
                radius: 4
                color: index === billboard.shown ? "white" : "#66FFFFFF"
                Behavior on width { NumberAnimation { duration: 300 } }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    // The timer is not restarted: the next move may come sooner.
                    onClicked: billboard.index = parent.index
                }
            }
        }
    }
}
