import QtQuick
import Ombla

// One film or series: the skeleton on the first load, the error view when
// nothing of the title can be shown, else the page. The detail stays in the
// registry after the page closes, so a reopened title shows at once.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "TitleScreen"
    // Where the page's controls tell what they did.
    property Item snackHost: snack

    readonly property var titleId: route && route.args ? route.args.id : 0

    // The page is built before its route is handed over: until then there is
    // no title to ask the server for.
    EntryWatch {
        id: title
        entry: "titleDetailProvider"
        arg: screen.titleId
        active: screen.titleId > 0
    }

    // The top bar takes its backdrop once the page is scrolled.
    readonly property Flickable pageFlickable: body

    // "Try again" keeps the error view up until the answer is in.
    property bool retrying: false
    Connections {
        target: title
        function onUpdated() {
            if (!title.loading)
                screen.retrying = false
        }
    }

    // Nothing until the route is handed over: a reopened title then shows
    // its page straight away, never a skeleton first.
    readonly property bool routed: screen.route && screen.route.args !== undefined
    Loader {
        id: page
        anchors.fill: parent
        sourceComponent: !screen.routed || title.hasValue ? null
            : (title.error !== "" || screen.retrying) ? failed : skeleton
    }

    // The page itself. The body of the title closed last is kept off
    // screen and taken back when that title opens again; its sizes and
    // inputs are handed over by assignment, so nothing in it is bound to a
    // page that has gone.
    property Flickable body: null
    readonly property bool showsBody: screen.routed && title.hasValue
    onShowsBodyChanged: placeBody()
    onTitleIdChanged: placeBody()
    Connections {
        target: title
        function onUpdated() {
            if (screen.body && title.hasValue)
                TitlePageKeep.setDetail(screen.body, title.value)
        }
    }
    onRouterChanged: if (body) body.router = router
    Item {
        id: bodyHolder
        anchors.fill: parent
        onWidthChanged: if (screen.body) screen.body.width = width
        onHeightChanged: if (screen.body) screen.body.height = height
    }
    function placeBody() {
        if (!showsBody) {
            if (body) {
                TitlePageKeep.drop(body)
                body = null
            }
            return
        }
        if (body)
            return
        // A kept body found its router when it was built; one for another
        // router is not taken.
        var b = TitlePageKeep.take(screen.titleId)
        if (b && b.router !== screen.router) {
            TitlePageKeep.drop(b)
            b = null
        }
        // Each assignment re-evaluates what reads it, over the whole page:
        // only what differs is handed over.
        if (b) {
            TitlePageKeep.setDetail(b, title.value)
            if (b.snacks !== snack)
                b.snacks = snack
            if (b.chosenSeason !== undefined)
                b.chosenSeason = undefined
            b.contentY = 0
            b.parent = bodyHolder
        } else {
            b = TitlePageKeep.make(bodyHolder,
                { detail: title.value, router: screen.router, snacks: snack })
            if (!b)
                return
        }
        b.width = bodyHolder.width
        b.height = bodyHolder.height
        body = b
    }
    Component.onDestruction: if (body) TitlePageKeep.keep(body, screen.titleId)

    Component {
        id: skeleton
        Item {
            objectName: "title-skeleton"
            Shimmer {
                id: block
                width: parent.width
                height: Math.max(420, Math.min(700, 0.5 * parent.width))
                radius: 0
            }
            Column {
                x: Theme.pageGutter(screen.width)
                y: block.height + 20
                spacing: 10
                Repeater {
                    model: [600, 520, 440]
                    Shimmer {
                        required property var modelData
                        width: modelData
                        height: 18
                        radius: 4
                    }
                }
            }
        }
    }

    Component {
        id: failed
        EmptyState {
            objectName: "title-error"
            icon: "cloud_off"
            title: "Couldn't load this title"
            message: "It will show up here once Ombla is reachable again."
            action: Component {
                PrimaryButton {
                    objectName: "title-try-again"
                    label: "Try again"
                    icon: "refresh"
                    action: function() {
                        screen.retrying = true
                        CardActions.reloadTitle(screen.titleId)
                    }
                }
            }
        }
    }

    SnackHost { id: snack }
}
