import QtQuick
import QtQuick.Controls
import Ombla

// Every movie night and watch party of one year as ticket stubs, grouped by
// month, newest first, with chips for the years that hold keepsakes. A stub
// opens in the share dialog.
Item {
    id: screen
    objectName: "ScrapbookScreen"
    property var route: ({})
    property var router: null
    readonly property Flickable pageFlickable: scroller
    readonly property real gutter: Theme.pageGutter(width)

    // The year picked on a chip, or the one moved on to; undefined before.
    property var chosenYear: undefined
    readonly property int routeYear: route && route.args && typeof route.args.year === "number"
                                     ? route.args.year : 0
    readonly property int yearInView: chosenYear !== undefined ? chosenYear
                                      : routeYear > 0 ? routeYear : KeepsakeViews.currentYear()

    EntryWatch {
        id: watch
        entry: "keepsakesProvider"
        arg: screen.yearInView
    }
    readonly property var page: watch.hasValue ? watch.value : undefined
    readonly property var months: page !== undefined ? KeepsakeViews.months(page) : []
    readonly property var chips: KeepsakeViews.chips(page, yearInView)
    readonly property string state_: page !== undefined ? (page.items.length > 0 ? "stubs" : "empty")
                                     : watch.error !== "" ? "failed" : "loading"

    function pick(year) { chosenYear = year }

    // Once, before any choice: an empty year in view that the server does
    // not list moves on to the newest year with keepsakes after this frame.
    property bool _moveWaiting: false
    function _considerMove() {
        if (chosenYear !== undefined || _moveWaiting || page === undefined)
            return
        if (KeepsakeViews.moveTo(page, yearInView) === 0)
            return
        _moveWaiting = true
        var win = screen.Window.window
        if (win)
            moveAfterFrame.target = win
        else
            Qt.callLater(_move)
    }
    function _move() {
        moveAfterFrame.target = null
        _moveWaiting = false
        if (chosenYear !== undefined || page === undefined || !screen.visible)
            return
        var to = KeepsakeViews.moveTo(page, yearInView)
        if (to !== 0)
            chosenYear = to
    }
    Connections {
        id: moveAfterFrame
        target: null
        function onFrameSwapped() { screen._move() }
    }
    onPageChanged: _considerMove()
    Component.onCompleted: _considerMove()

    property var _sharing: null
    function showTicketStub(keepsake, number) {
        _sharing = { keepsake: keepsake, number: number }
        var face = KeepsakeViews.stub(keepsake, number)
        return ShareCards.show(screen, stubCard, face.fileName, face.title)
    }
    Component {
        id: stubCard
        TicketStubCard {
            keepsake: screen._sharing ? screen._sharing.keepsake : null
            number: screen._sharing ? screen._sharing.number : 1
        }
    }

    Flickable {
        id: scroller
        objectName: "scrapbook"
        anchors.fill: parent
        contentHeight: Math.max(height + 1, 96 + header.height + 28 + bodyHeight)
        readonly property real bodyHeight: screen.state_ === "stubs" ? sections.height + 80
                                            : Math.max(360, height - 96 - header.height - 28)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: header
            x: screen.gutter
            y: 96
            width: screen.width - 2 * screen.gutter
            Text {
                objectName: "scrapbook-title"
                text: "Scrapbook"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 38
                font.weight: 800
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "scrapbook-subtitle"
                width: parent.width
                text: KeepsakeViews.subtitle(screen.page, screen.yearInView)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            Item { width: 1; height: 16; visible: chipFlow.visible }
            Flow {
                id: chipFlow
                objectName: "scrapbook-chips"
                visible: screen.chips.length >= 2
                width: parent.width
                spacing: 8
                Repeater {
                    model: chipFlow.visible ? screen.chips : []
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool selected: modelData === screen.yearInView
                        objectName: "scrapbook-year-" + modelData
                        width: chipText.implicitWidth + 28
                        height: 34
                        radius: 17
                        color: selected ? "white" : (chipMouse.containsMouse ? "#33FFFFFF" : "#1FFFFFFF")
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: String(modelData)
                        Accessible.checkable: true
                        Accessible.checked: selected
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: String(chip.modelData)
                            textFormat: Text.PlainText
                            color: chip.selected ? "black" : "white"
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        MouseArea {
                            id: chipMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screen.pick(chip.modelData)
                        }
                    }
                }
            }
        }

        Item {
            id: bodyArea
            y: 96 + header.height + 28
            width: screen.width
            height: scroller.bodyHeight

            Column {
                id: sections
                objectName: "scrapbook-months"
                visible: screen.state_ === "stubs"
                x: screen.gutter
                width: screen.width - 2 * screen.gutter
                spacing: 36
                Repeater {
                    model: sections.visible ? screen.months : []
                    delegate: ScrapbookMonth {
                        required property var modelData
                        required property int index
                        width: sections.width
                        month: modelData
                        // Every month but the first is made at the column's
                        // top and moved down to its place when the column
                        // lays out; the header's height comes the same way.
                        placed: (index === 0 || y > 0) && header.height > 0
                        viewTop: scroller.contentY - bodyArea.y - y
                        viewHeight: scroller.height
                        onOpened: function(keepsake, number) { screen.showTicketStub(keepsake, number) }
                    }
                }
            }
            EmptyState {
                objectName: "scrapbook-empty"
                anchors.fill: parent
                visible: screen.state_ === "empty"
                icon: "confirmation_number"
                title: "No stubs yet"
                message: "Every movie night and watch party leaves a ticket stub here."
            }
            EmptyState {
                objectName: "scrapbook-error"
                anchors.fill: parent
                visible: screen.state_ === "failed"
                icon: "cloud_off"
                title: "Couldn't load your stubs"
                message: "They show up here once Ombla is reachable again."
                action: Component {
                    PrimaryButton {
                        objectName: "scrapbook-retry"
                        label: "Try again"
                        icon: "refresh"
                        action: function() { watch.invalidate() }
                    }
                }
            }
            BusyIndicator {
                objectName: "scrapbook-loading"
                anchors.centerIn: parent
                visible: screen.state_ === "loading"
                running: visible
            }
        }
    }
}
