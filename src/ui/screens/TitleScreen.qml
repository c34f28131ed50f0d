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
    readonly property Flickable pageFlickable: page.item && page.item.contentY !== undefined ? page.item : null

    // "Try again" keeps the error view up until the answer is in.
    property bool retrying: false
    Connections {
        target: title
        function onUpdated() {
            if (!title.loading)
                screen.retrying = false
        }
    }

    // Nothing until the route is handed over: a reopened title then builds
    // its page straight away, never a skeleton first.
    Loader {
        id: page
        anchors.fill: parent
        sourceComponent: !screen.route || screen.route.args === undefined ? null
            : title.hasValue ? body : (title.error !== "" || screen.retrying) ? failed : skeleton
    }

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

    Component {
        id: body
        TitleBody {
            detail: title.value
            router: screen.router
            snacks: snack
        }
    }

    SnackHost { id: snack }
}
