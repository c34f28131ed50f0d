import QtQuick
import QtQuick.Controls
import Ombla

// "Requests": search the movie database for what the server lacks and ask
// for it, and follow the user's own requests. Opening the page marks ready
// requests seen; while it shows, open requests refresh every 30 s.
Item {
    id: screen
    property var route: ({})
    property var router: null
    readonly property Flickable pageFlickable: page
    property Item snackHost: snack
    objectName: "RequestsScreen"

    EntryWatch { id: requests; entry: "requestsProvider" }
    EntryWatch { id: downloads; entry: "downloadsProvider" }
    RequestsScreenController { id: ctl }
    Component.onCompleted: ctl.open(route && route.args ? route.args.tab : undefined)
    Component.onDestruction: ctl.close()
    // The navigator hands the route over once the screen is built.
    onRouteChanged: if (route && route.args && route.args.tab === "mine") ctl.tab = 1

    readonly property real gutter: Theme.pageGutter(width)
    readonly property int downloadsRevision: downloads.hasValue ? downloads.value.revision : 0
    readonly property int openCount: requests.hasValue ? RequestRules.openCount(requests.value) : 0

    function openResult(result) {
        if (result.inLibrary && result.titleId !== undefined && result.request === undefined) {
            if (router)
                router.go("/title/" + result.titleId)
            return
        }
        showRequestSheet(result)
    }
    function showRequestSheet(result) {
        var sheet = sheetComponent.createObject(screen, {result: result, router: router})
        sheet.open()
        return sheet
    }
    Component {
        id: sheetComponent
        RequestSheet {
            onFinished: function(outcome) {
                if (outcome === "showMine")
                    ctl.tab = 1
                if (outcome !== "")
                    ctl.search(ctl.text)
                destroy()
            }
        }
    }
    RequestCancelDialog { id: cancelDialog }
    function askCancel(request) {
        var host = snack
        cancelDialog.ask(request, function(yes) {
            if (!yes)
                return
            RequestCommands.cancel(request).then(function(out) { host.show(out.message) })
        })
    }
    function startDownload(request) {
        var host = snack
        RequestCommands.download(request).then(function(out) {
            host.show(out.message, out.done ? 0 : 4000)
        })
    }

    Flickable {
        id: page
        anchors.fill: parent
        contentHeight: content.y + content.implicitHeight + 60
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -80) ctl.refreshMine()

        Column {
            id: content
            x: screen.gutter
            y: 96
            width: screen.width - 2 * screen.gutter
            spacing: 18

            Item {
                width: parent.width
                height: heading.implicitHeight
                Column {
                    id: heading
                    spacing: 6
                    Text { text: "Requests"; color: "white"; font.pixelSize: 34; font.weight: 800 }
                    Text {
                        text: "Can't find something? Ask for it. When it's ready, it downloads to this computer by itself."
                        color: "#FFB8AFAA"
                        font.pixelSize: 15
                    }
                }
                CircleIconButton {
                    objectName: "requests-refresh"
                    visible: ctl.tab === 1
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "refresh"
                    tooltip: "Refresh"
                    action: requests.loading ? null : function() { ctl.refreshMine() }
                }
            }

            Row {
                spacing: 8
                RequestTabButton {
                    objectName: "tab-find"
                    label: "Find something"
                    icon: "search"
                    selected: ctl.tab === 0
                    onClicked: ctl.tab = 0
                }
                RequestTabButton {
                    objectName: "tab-mine"
                    label: "My Requests"
                    icon: "inbox"
                    selected: ctl.tab === 1
                    count: screen.openCount > 0 ? screen.openCount : -1
                    onClicked: ctl.tab = 1
                }
            }
            Rectangle { width: parent.width; height: 1; color: "#FF3A3335" }

            RequestsMine {
                visible: ctl.tab === 1
                width: parent.width
                requests: requests
                router: screen.router
                wide: screen.width >= 1200
                downloadsRevision: screen.downloadsRevision
                onFindAsked: ctl.tab = 0
                onRetryAsked: ctl.refreshMine()
                onCancelAsked: function(request) { screen.askCancel(request) }
                onDownloadAsked: function(request) { screen.startDownload(request) }
            }
            RequestsDiscover {
                visible: ctl.tab === 0
                width: parent.width
                ctl: ctl
                list: requests.hasValue ? requests.value : undefined
                shown: ctl.tab === 0
                narrow: screen.width < 600
                onOpenAsked: function(result) { screen.openResult(result) }
            }
        }
    }
    SnackHost { id: snack }
}
