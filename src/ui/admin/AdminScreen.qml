import QtQuick
import QtQuick.Controls
import Ombla

// The admin panel: the rail of admin pages on the left, the routed page on
// the right. It keeps no state: the page comes from the route, and a rail
// tap replaces the route. Without the admin right it is one "Admins only"
// notice and reads no admin data.
Item {
    id: screen
    objectName: "AdminScreen"
    property var router: null
    property var route: null
    property string page: "overview"
    property string segment: ""
    property var titleId: undefined

    readonly property bool admin: perms.hasValue && perms.value.admin
    readonly property bool owner: perms.hasValue && perms.value.owner
    readonly property bool tripsAvailable: trips.hasValue && trips.value === true
    readonly property bool wide: AdminShell.wide(width)
    readonly property string currentPage: AdminShell.currentPage(page, titleId)
    readonly property string shownPage: AdminShell.shownPage(page)
    readonly property string scrollKey: AdminShell.scrollKey(page, titleId)

    EntryWatch { id: perms; entry: "permissionsProvider" }
    EntryWatch { id: trips; entry: "tripsAvailableProvider" }

    function _close() {
        if (!router)
            return
        if (router.canPop())
            router.pop()
        else
            router.go("/")
    }
    function _open(name) {
        if (router)
            router.replace("/admin/" + name)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    EmptyState {
        objectName: "admin-only"
        visible: perms.hasValue && !screen.admin
        anchors.fill: parent
        icon: "lock_outline"
        title: "Admins only"
        message: "Ask the owner if you need to manage this server."
        action: Component {
            SecondaryButton {
                objectName: "admin-only-back"
                label: "Back"
                action: function() { screen._close() }
            }
        }
    }

    component RailItem: Rectangle {
        id: item
        property var entry: ({})
        property bool selected: false
        property bool wideRail: true
        signal tapped()
        objectName: "rail-" + entry.name
        height: 40
        radius: 8
        color: selected ? "#22FFFFFF" : "transparent"
        KitIcon {
            id: railIcon
            name: item.entry.icon || ""
            size: 20
            color: item.selected ? "white" : "#FFB8AFAA"
            x: item.wideRail ? 12 : (item.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: item.wideRail
            anchors.left: railIcon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: item.entry.label || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: item.selected ? "white" : "#FFB8AFAA"
            font.pixelSize: 14
            font.weight: item.selected ? 700 : 500
        }
        MouseArea {
            id: railMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: item.tapped()
        }
        ToolTip.visible: !item.wideRail && railMouse.containsMouse
        ToolTip.text: item.entry.label || ""
    }

    Item {
        objectName: "admin-panel"
        visible: screen.admin
        anchors.fill: parent

        Rectangle {
            id: rail
            objectName: "admin-rail"
            width: screen.wide ? 220 : 72
            height: parent.height
            color: "#FF0E0A0B"

            Row {
                id: railTop
                x: screen.wide ? 12 : (rail.width - closeButton.width) / 2
                y: 16
                spacing: 8
                KitIconButton {
                    id: closeButton
                    objectName: "admin-close"
                    icon: "arrow_back"
                    tooltip: "Back to Ombla"
                    size: 40
                    action: function() { screen._close() }
                }
                Text {
                    visible: screen.wide
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Admin"
                    color: "white"
                    font.pixelSize: 20
                    font.weight: 800
                }
            }
            ListView {
                objectName: "admin-rail-list"
                anchors.top: railTop.bottom
                anchors.topMargin: 16
                anchors.bottom: parent.bottom
                x: 8
                width: rail.width - 16
                spacing: 2
                clip: true
                model: screen.admin ? AdminShell.rail(screen.owner, screen.tripsAvailable) : []
                delegate: RailItem {
                    required property var modelData
                    width: ListView.view.width
                    entry: modelData
                    selected: modelData.name === screen.currentPage
                    wideRail: screen.wide
                    onTapped: screen._open(modelData.name)
                }
            }
        }

        Flickable {
            id: pageArea
            objectName: screen.scrollKey
            anchors.left: rail.right
            anchors.right: parent.right
            height: parent.height
            contentWidth: width
            contentHeight: pageLoader.height + 64
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Loader {
                id: pageLoader
                x: 32
                y: 32
                width: Math.min(1000, pageArea.width - 64)
                // A new page view for every route, so each reads its own
                // entries afresh and starts at the top.
                active: screen.admin
                sourceComponent: screen.titleId !== undefined && screen.titleId > 0 ? titleEditor
                                 : screen.shownPage === "settings" ? settingsPage
                                 : screen.shownPage === "logs" ? logsPage
                                 : screen.shownPage === "travelBox" ? travelBoxPage
                                 : screen.shownPage === "people" ? peoplePage
                                 : screen.shownPage === "requests" ? requestsPage
                                 : screen.shownPage === "devices" ? devicesPage
                                 : screen.shownPage === "library" ? libraryPage
                                 : screen.shownPage === "collections" ? collectionsPage
                                 : screen.shownPage === "schedule" ? schedulePage
                                 : screen.shownPage === "integrations" ? integrationsPage
                                 : screen.shownPage === "updates" ? updatesPage
                                 : screen.shownPage === "packs" ? packsPage
                                 : overviewPage
            }
        }
    }

    function _go(location) {
        if (router)
            router.go(location)
    }
    // Opens the invite dialog; `closed` runs once it has closed.
    function _invite(closed) {
        var d = inviteDialog.createObject(screen, { host: screen })
        if (typeof closed === "function")
            d.closed.connect(closed)
        d.open()
    }

    Component {
        id: overviewPage
        OverviewPage {
            goTo: screen._go
            inviteAction: screen._invite
        }
    }
    Component {
        id: peoplePage
        PeoplePage { inviteAction: screen._invite }
    }
    Component {
        id: requestsPage
        AdminRequestsPage {}
    }
    Component {
        id: devicesPage
        DevicesPage {}
    }
    Component {
        id: libraryPage
        LibraryPage { goTo: screen._go }
    }
    Component {
        id: titleEditor
        TitleEditorPage {
            titleId: screen.titleId
            goTo: screen._go
        }
    }
    Component {
        id: collectionsPage
        CollectionsPage {}
    }
    Component {
        id: schedulePage
        SchedulePage {}
    }
    Component {
        id: travelBoxPage
        TravelBoxPage {}
    }
    Component {
        id: integrationsPage
        IntegrationsPage {}
    }
    Component {
        id: updatesPage
        UpdatesPage {}
    }
    Component {
        id: packsPage
        PacksPage { kind: screen.segment === "avatars" ? "avatars" : "sounds" }
    }
    Component {
        id: settingsPage
        AdminSettingsPage {}
    }
    Component {
        id: logsPage
        LogsPage {
            pollMs: 2000
            viewHeight: pageArea.height
        }
    }

    Component {
        id: inviteDialog
        InviteDialog {}
    }

    AdminSnackHost {
        id: snackSource
        onMessage: function(text) { snack.show(text) }
    }
    SnackHost { id: snack }
}
