import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

// A year of watching told as a full-screen story of slides: the loading
// and failed states before it, then the slides with their backgrounds, the
// progress bar and the top bar, stepped by keys, taps, holds and arrows.
FocusScope {
    id: screen
    objectName: "RecapScreen"
    property var route: ({})
    property var router: null
    // The top bar's export button, shown only for a recap that is not
    // empty; it reads the screen's recap, title, users and badges.
    property Component exportButton: Component {
        RecapExportButton {
            recap: screen.recap
            title: screen.title
            people: screen.users
            badges: screen.badges
        }
    }
    readonly property var recap: storyModel.recap
    readonly property string title: storyModel.title
    readonly property var users: storyModel.users
    readonly property var badges: storyModel.badges

    focus: true
    RecapScreenState {
        id: storyModel
        routeYear: screen.route && screen.route.args ? screen.route.args.year : undefined
        onCloseRequested: screen.close()
    }
    readonly property RecapScreenState storyState: storyModel
    readonly property real s: StoryMotion.scale(width, height)
    readonly property var slide: storyModel.phase === "story" && storyModel.slides.length > 0
                                 ? storyModel.slides[storyModel.shown] : null
    readonly property string slideKey: slide ? "slide-" + storyModel.year + "-" + slide.id : ""
    // A slide's content by its id: a view being replaced keeps content of
    // its own kind until it goes.
    property var _contents: ({})
    function contentOf(id) {
        var slides = storyModel.slides
        for (var i = 0; i < slides.length; ++i) {
            if (slides[i].id === id) {
                _contents[id] = slides[i].content
                return slides[i].content
            }
        }
        return _contents[id]
    }
    readonly property var actions: ({
        replay: function() { storyModel.go(0) },
        close: function() { screen.close() }
    })

    property bool closed: false
    function close() {
        if (closed)
            return
        closed = true
        if (!router)
            return
        if (router.canPop())
            router.pop()
        else
            router.go("/")
    }

    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Escape) {
            screen.close()
        } else if (event.key === Qt.Key_Right || event.key === Qt.Key_Space
                   || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            storyModel.next()
        } else if (event.key === Qt.Key_Left) {
            storyModel.prev()
        } else {
            return
        }
        event.accepted = true
    }

    // The story's one frame tick: the timelines follow the clock and the
    // views redraw from them.
    FrameAnimation {
        running: !screen.closed && storyModel.phase === "story"
        onTriggered: storyModel.frame()
    }

    Rectangle {
        anchors.fill: parent
        color: "#FF0B0B0B"
    }

    HoverHandler { id: hover }

    // ---- before the story ----------------------------------------------------------

    Column {
        objectName: "recap-loading"
        anchors.centerIn: parent
        visible: storyModel.phase === "loading"
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 42
            height: 42
            running: parent.visible
        }
        Item { width: 1; height: 22 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Putting our year together…"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.weight: 800
        }
    }
    Column {
        objectName: "recap-failed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        visible: storyModel.phase === "failed"
        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_off"
            size: 56
            color: "#FFB8AFAA"
        }
        Item { width: 1; height: 22 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Couldn't load our year"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.weight: 800
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Connect to the internet once and it works offline after that."
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 16
        }
        Item { width: 1; height: 22 }
        PrimaryButton {
            objectName: "recap-try-again"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Try again"
            icon: "refresh"
            action: function() { storyModel.retry() }
        }
    }
    CircleIconButton {
        objectName: "recap-close-waiting"
        visible: storyModel.phase !== "story"
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.right: parent.right
        anchors.rightMargin: 20
        size: 40
        icon: "close"
        tooltip: "Close (Esc)"
        action: function() { screen.close() }
    }

    // ---- the story -----------------------------------------------------------------

    Item {
        id: story
        objectName: "recap-story"
        anchors.fill: parent
        visible: storyModel.phase === "story"

        // A new background identity fades in over the one before in 700 ms;
        // the one under it goes once it is covered.
        ListModel { id: grounds }
        readonly property string groundKey: screen.slide ? "bg-" + storyModel.year + "-" + screen.slide.id : ""
        onGroundKeyChanged: {
            if (groundKey === "" || (grounds.count > 0 && grounds.get(grounds.count - 1).key === groundKey))
                return
            // A list model keeps colours only as their names.
            grounds.append({ key: groundKey, first: String(screen.slide.colors[0]),
                             last: String(screen.slide.colors[1]) })
        }
        Repeater {
            model: grounds
            StoryBackground {
                id: ground
                required property int index
                required property string key
                required property color first
                required property color last
                objectName: "recap-" + key
                anchors.fill: parent
                colors: [first, last]
                clock: storyModel.clock
                opacity: index === 0 ? 1 : 0
                NumberAnimation on opacity {
                    running: ground.index > 0
                    to: 1
                    duration: 700
                    onFinished: {
                        while (grounds.count > 1 && grounds.get(0).key !== ground.key)
                            grounds.remove(0)
                    }
                }
            }
        }

        // The tap area under the slide takes every press the slide's own
        // buttons leave: a tap on the left 30 % steps back, elsewhere on; a
        // held press holds the slide clock.
        MouseArea {
            id: tap
            objectName: "recap-tap"
            anchors.fill: parent
            onPressed: storyModel.pressed()
            onReleased: function(mouse) { storyModel.released(mouse.x < width * 0.3) }
            onCanceled: storyModel.pressCancelled()
        }
        Repeater {
            model: screen.slideKey === "" ? [] : [screen.slideKey]
            Loader {
                required property string modelData
                // "slide-<year>-<id>"
                readonly property string kind: modelData.split("-").slice(2).join("-")
                objectName: modelData
                width: story.width
                height: story.height
                sourceComponent: screen.slideComponents[kind] || null
            }
        }

        // Shown only where they lead somewhere; invisible while the pointer
        // is away, and still taking presses then.
        CircleIconButton {
            objectName: "recap-back"
            visible: storyModel.shown > 0
            opacity: hover.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            size: 48
            icon: "chevron_left"
            tooltip: "Back (←)"
            action: function() { storyModel.prev() }
        }
        CircleIconButton {
            objectName: "recap-next"
            visible: storyModel.shown < storyModel.count - 1
            opacity: hover.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            size: 48
            icon: "chevron_right"
            tooltip: "Next (→)"
            action: function() { storyModel.next() }
        }

        Column {
            objectName: "recap-top-bar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            y: 16
            spacing: 14
            StoryProgress {
                objectName: "recap-progress"
                width: parent.width
                count: storyModel.count
                current: storyModel.shown
                clock: storyModel.clock
            }
            RowLayout {
                width: parent.width
                spacing: 0
                Wordmark { markHeight: 22 }
                Item { Layout.preferredWidth: 12 }
                Text {
                    objectName: "recap-title"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: storyModel.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#D9FFFFFF"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                CircleSwitcherPill {
                    objectName: "recap-circle-pill"
                    visible: !storyModel.wholeServer && implicitWidth > 0
                    compact: true
                    defaultLabel: storyModel.pillLabel
                    router: screen.router
                }
                Item { Layout.preferredWidth: 12; visible: storyModel.wholeServerChip }
                Rectangle {
                    id: chip
                    objectName: "recap-whole-server"
                    visible: storyModel.wholeServerChip
                    readonly property bool selected: storyModel.wholeServer
                    implicitWidth: chipRow.implicitWidth + 24
                    implicitHeight: 30
                    radius: 8
                    color: selected ? "#33FFFFFF" : "transparent"
                    border.width: 1
                    border.color: selected ? "white" : "#55FFFFFF"
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: chip.selected
                            name: "check"
                            size: 16
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Whole server"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                    }
                    MouseArea {
                        id: chipMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: storyModel.setWholeServer(!chip.selected)
                    }
                    ToolTip.visible: chipMouse.containsMouse
                    ToolTip.text: "Everyone on the server (owner and admins)"
                    ToolTip.delay: Theme.data.tooltipDelayMs
                }
                Item { Layout.preferredWidth: 12 }
                Loader {
                    objectName: "recap-export-slot"
                    active: storyModel.exportShown && screen.exportButton !== null
                    visible: active
                    sourceComponent: screen.exportButton
                }
                Item { Layout.preferredWidth: 12; visible: storyModel.exportShown && screen.exportButton !== null }
                RecapYearPicker {
                    visible: storyModel.yearPicker
                    year: storyModel.year
                    years: storyModel.years
                    onPicked: function(y) { storyModel.pickYear(y) }
                }
                Item { Layout.preferredWidth: 12; visible: storyModel.yearPicker }
                CircleIconButton {
                    objectName: "recap-close"
                    size: 40
                    icon: "close"
                    tooltip: "Close (Esc)"
                    action: function() { screen.close() }
                }
            }
        }
    }

    // Each slide kind's view, given the screen's scale, timelines, actions
    // and its content.
    readonly property var slideComponents: ({
        "intro": introSlide,
        "quiet": quietSlide,
        "minutes": minutesSlide,
        "genres": genresSlide,
        "top_titles": topTitlesSlide,
        "together": togetherSlide,
        "first": firstSlide,
        "most_reacted": mostReactedSlide,
        "emojis": emojisSlide,
        "months": monthsSlide,
        "shared": sharedSlide,
        "downloads": downloadsSlide,
        "badges": badgesSlide,
        "outro": outroSlide
    })
    Component {
        id: introSlide
        RecapIntroSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("intro")
        }
    }
    Component {
        id: quietSlide
        RecapQuietSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("quiet")
        }
    }
    Component {
        id: minutesSlide
        RecapMinutesSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("minutes")
        }
    }
    Component {
        id: genresSlide
        RecapGenresSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("genres")
        }
    }
    Component {
        id: topTitlesSlide
        RecapTopTitlesSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("top_titles")
        }
    }
    Component {
        id: togetherSlide
        RecapTogetherSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("together")
        }
    }
    Component {
        id: firstSlide
        RecapFirstSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("first")
        }
    }
    Component {
        id: mostReactedSlide
        RecapMostReactedSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("most_reacted")
        }
    }
    Component {
        id: emojisSlide
        RecapEmojisSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("emojis")
        }
    }
    Component {
        id: monthsSlide
        RecapMonthsSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("months")
        }
    }
    Component {
        id: sharedSlide
        RecapSharedSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("shared")
        }
    }
    Component {
        id: downloadsSlide
        RecapDownloadsSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("downloads")
        }
    }
    Component {
        id: badgesSlide
        RecapBadgesSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("badges")
        }
    }
    Component {
        id: outroSlide
        RecapOutroSlide {
            s: screen.s
            enter: storyModel.enter
            clock: storyModel.clock
            actions: screen.actions
            content: screen.contentOf("outro")
        }
    }
}
