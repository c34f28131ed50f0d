import QtQuick
import Ombla

// The phone layout's frame: the page under a slim top bar, the app-wide
// banners, toasts and overlays over it, and the tab bar below.
Item {
    id: phone
    property string location
    // Makes the router go to a location.
    property var goTo: null
    property var router: null
    // The page's outermost scroll has moved past 8 px; the app shell
    // follows it and clears it on every new location.
    property bool scrolled: false
    // The height of the system's status area; none on the desktop.
    property real topInset: 0
    default property alias content: page.data

    readonly property alias tabBar: tabs
    readonly property alias topBar: bar
    readonly property alias pageArea: page

    EntryWatch { id: remote; entry: "remoteSupportedProvider" }
    EntryWatch { id: downloads; entry: "activeDownloadCountProvider" }
    EntryWatch { id: social; entry: "socialProvider" }
    EntryWatch { id: requests; entry: "incomingRequestCountProvider" }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: tabs.top

        Item {
            id: page
            objectName: "phone-page"
            y: phone.topInset
            width: parent.width
            height: parent.height - phone.topInset
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            PhoneTopBar {
                id: bar
                width: parent.width
                scrolled: phone.scrolled
                topInset: phone.topInset
                goTo: phone.goTo
                router: phone.router
            }
            CompatNotice { width: parent.width; goTo: phone.goTo }
            OfflineBanner { width: parent.width }
        }
        TogetherInviteOverlay {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            router: phone.router
        }
        NowWatchingBar {
            objectName: "now-watching-bar"
            visible: phone.location.indexOf("/pad") !== 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 8
            router: phone.router
        }
        NextUpBanner {
            anchors.horizontalCenter: parent.horizontalCenter
            y: phone.topInset + 76
        }
        DateInviteToast { anchors.right: parent.right; anchors.rightMargin: 12; y: phone.topInset + 76 }
        PeopleToast { anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 12; router: phone }
        BadgeUnlockOverlay { anchors.fill: parent }
    }

    PhoneTabBar {
        id: tabs
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        tabs: PhoneRules.tabs(remote.hasValue && remote.value === true)
        selected: PhoneRules.indexFor(phone.location, remote.hasValue && remote.value === true)
        downloads: downloads.hasValue ? downloads.value : 0
        social: social.hasValue && social.value === true
        requests: requests.hasValue ? requests.value : 0
        onChosen: function(route) { if (phone.goTo) phone.goTo(route) }
    }
}
