import QtQuick
import Ombla

// The frame of the desktop pages: the page under the top bar, the app-wide
// banners under the bar and the toasts and overlays above the page. A
// window as narrow as a phone gets the phone frame instead.
Item {
    id: shell
    // The path of the current address, without query.
    property string path: "/"
    // What the current route passes to its page (the search text among it).
    property var pageArgs: ({})
    property var router: null
    default property alias content: page.data
    property bool scrolled: false

    readonly property bool phone: ShellRules.phoneLayout(width)
    readonly property alias topNav: nav
    readonly property alias offlineBanner: offline
    readonly property var initialQuery: path.indexOf("/search") === 0 && pageArgs
                                        && pageArgs.q !== undefined ? pageArgs.q : undefined

    function go(location) {
        if (router)
            router.go(location)
    }

    // A page that scrolls names its outermost vertical Flickable; only that
    // one moves the bar.
    property Flickable pageFlickable: null
    Connections {
        target: shell.pageFlickable
        ignoreUnknownSignals: true
        function onContentYChanged() {
            var next = ShellRules.scrolledPast(shell.pageFlickable.contentY - shell.pageFlickable.originY)
            if (next !== shell.scrolled)
                shell.scrolled = next
        }
    }
    onPathChanged: scrolled = false

    EntryWatch { id: downloads; entry: "activeDownloadCountProvider" }
    EntryWatch { id: requests; entry: "requestsBadgeProvider" }
    // In TV mode only the player is shown in this frame; its own layers
    // say what the couch needs, and these pointer-driven cards would sit
    // over the TV overlay.
    EntryWatch { id: tvMode; entry: "tvModeProvider" }
    readonly property bool tv: tvMode.hasValue && tvMode.value.active === true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        visible: !shell.phone
    }
    // The page fills the window and scrolls under the bar; only its frame
    // changes between the desktop and the phone layout.
    Item {
        id: page
        parent: shell.phone ? phoneFrame.pageSlot : desktopSlot
        anchors.fill: parent
    }
    Item {
        id: desktopSlot
        anchors.fill: parent
        visible: !shell.phone
    }
    Loader {
        id: phoneLoader
        anchors.fill: parent
        active: shell.phone
        sourceComponent: PhoneShell {
            property alias pageSlot: slot
            location: shell.path
            goTo: shell.go
            router: shell.router
            scrolled: shell.scrolled
            Item { id: slot; anchors.fill: parent }
        }
    }
    readonly property var phoneFrame: phoneLoader.item ? phoneLoader.item : ({ pageSlot: desktopSlot })

    Column {
        id: banners
        visible: !shell.phone
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        TopNav {
            id: nav
            objectName: "topNav"
            width: parent.width
            windowWidth: shell.width
            location: shell.path
            scrolled: shell.scrolled
            initialQuery: shell.initialQuery
            downloadCount: downloads.hasValue ? downloads.value : 0
            requestCount: requests.hasValue ? requests.value : 0
            onGo: function(location) { shell.go(location) }
            onOpenOnTop: function(location) { if (shell.router) shell.router.push(location) }
        }
        UpdateBanner { width: parent.width; behind: desktopSlot }
        CompatNotice { width: parent.width; goTo: shell.go }
        OfflineBanner {
            id: offline
            objectName: "offlineBanner"
            width: parent.width
        }
    }

    Item {
        anchors.fill: parent
        visible: !shell.phone && !shell.tv
        TogetherInviteOverlay { anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 24; router: shell.router }
        NextUpBanner { anchors.horizontalCenter: parent.horizontalCenter; y: 80 }
        DateInviteToast { anchors.right: parent.right; anchors.rightMargin: 24; y: 80 }
        PeopleToast { anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 24; router: shell }
        ShareNightToast { anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 24 }
        BadgeUnlockOverlay { anchors.fill: parent }
    }
}
