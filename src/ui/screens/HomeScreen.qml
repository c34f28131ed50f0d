import QtQuick
import QtQuick.Controls
import Ombla

// The home page: a skeleton on the first load, the offline state when no
// page can be had, else the server's rows with the personal rows among them.
Item {
    id: screen
    objectName: "HomeScreen"
    property var route: ({})
    property var router: null
    // Where the billboard's download tells what it did.
    property Item snackHost: snack
    // The cards' popovers rise here, above the rows and under the messages;
    // a page pushed over this one covers them.
    property Item popoverLayer: popovers
    // The top bar takes its backdrop once the page is scrolled.
    readonly property Flickable pageFlickable: scroll

    EntryWatch { id: home; entry: "homeProvider" }
    EntryWatch { id: flags; entry: "featureFlagsProvider" }
    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: requests; entry: "requestsProvider" }
    EntryWatch { id: watchlist; entry: "watchlistProvider" }
    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: feed; entry: "feedProvider" }
    // What decides whether the couple strip and the together rows show.
    EntryWatch { id: people; entry: "peopleProvider" }
    EntryWatch { id: nextDate; entry: "nextDateProvider" }
    EntryWatch { id: switcher; entry: "circleSwitcherVisibleProvider" }
    EntryWatch { id: readyForBoth; entry: "readyForBothProvider" }
    EntryWatch { id: catchup; entry: "visibleCatchupProvider" }
    // The years with a recap: the banner offers one of them by the date,
    // and stays through a reload of the list.
    EntryWatch { id: recapYears; entry: "recapYearsProvider" }
    readonly property var recapYear: recapYears.hasValue
                                     ? RecapBannerRules.year(recapYears.value) : undefined
    // Coming back online loads the page again (the offline library asks for
    // it); like a reload the user asked for, what is shown stays meanwhile.
    EntryWatch { id: online; entry: "onlineProvider" }
    property bool wasOnline: true
    Connections {
        target: online
        function onUpdated() {
            if (!online.hasValue)
                return
            if (online.value && !screen.wasOnline && screen.shown !== "skeleton")
                screen.reloading = true
            screen.wasOnline = online.value
        }
    }
    readonly property var userId: auth.hasValue && auth.value.user ? auth.value.user.id : 0
    readonly property var ourList: watchlist.hasValue ? HomeRules.ourList(watchlist.value, userId) : []

    // A reload the user asked for keeps what is on screen until its answer.
    property bool reloading: false
    property string shown: "skeleton"
    function settle() {
        if (home.loading && (reloading || shown === "skeleton"))
            return
        if (home.loading) {
            shown = "skeleton"
            return
        }
        reloading = false
        shown = home.hasValue ? "body" : "offline"
    }
    Connections { target: home; function onUpdated() { screen.settle() } }
    Component.onCompleted: {
        settle()
        if (completedDownloads > 0)
            downloadedCards = HomeRules.downloaded(downloads.value)
    }
    function reload() {
        reloading = true
        HomeRules.reload()
    }

    readonly property var homeData: home.hasValue ? home.value : null
    readonly property bool seasonal: flags.hasValue ? flags.value.seasonalRows : true
    // Only the count of finished downloads rebuilds the page, not each tick.
    readonly property int completedDownloads: downloads.hasValue
                                              ? HomeRules.completedCount(downloads.value) : 0
    property var downloadedCards: []
    onCompletedDownloadsChanged: downloadedCards = downloads.hasValue
                                 ? HomeRules.downloaded(downloads.value) : []
    readonly property var homeRequests: HomeRules.requests(requests.hasValue ? requests.value
                                                                             : undefined)
    readonly property var personal: HomeRules.personal({
        coupleStrip: ClockRules.stripHasContent(ClockRules.list(people.value).length,
                                                nextDate.hasValue && nextDate.value !== undefined
                                                && nextDate.value !== null,
                                                switcher.hasValue && switcher.value === true),
        readyForBoth: ClockRules.list(readyForBoth.value).length > 0,
        catchup: ClockRules.list(catchup.value).length > 0,
        recapYear: screen.recapYear,
        completedDownloads: completedDownloads,
        fromYourPeople: HomeRules.feedItems(feed.value).length > 0,
        ourList: ourList.length > 0,
        yourRequests: homeRequests.length > 0
    })
    readonly property var order: homeData ? HomeRules.order(homeData, seasonal) : []
    readonly property var heroTop: HomeRules.top(homeData !== null && homeData.hero.length > 0, width)

    HomeSkeleton {
        anchors.fill: parent
        visible: screen.shown === "skeleton"
    }

    EmptyState {
        objectName: "home-offline"
        anchors.fill: parent
        visible: screen.shown === "offline"
        icon: "wifi_off"
        title: "You're offline"
        message: "Your downloads still play. We'll reconnect on our own as soon as the internet is back."
        action: Component {
            Row {
                spacing: 12
                PrimaryButton {
                    objectName: "home-try-again"
                    label: "Try again"
                    icon: "refresh"
                    action: function() { screen.reload() }
                }
                SecondaryButton {
                    label: "My Downloads"
                    icon: "download_done"
                    action: function() { if (screen.router) screen.router.go("/downloads") }
                }
            }
        }
    }

    // Rows are made as they scroll into view, so a long page opens as fast
    // as a short one. The billboard (or the space without one) is the first
    // item; the first row overlaps its bottom.
    ListView {
        id: scroll
        objectName: "home-body"
        anchors.fill: parent
        visible: screen.shown === "body"
        clip: true
        spacing: 36
        cacheBuffer: 0
        model: ["top"].concat(screen.order)
        // Pulled past 80 px at the top: load the page again, keeping the rows.
        onDragEnded: if (contentY - originY < -80 && !screen.reloading) screen.reload()

        delegate: Loader {
            required property var modelData
            readonly property bool atTop: modelData === "top"
            z: atTop ? 0 : 1
            width: scroll.width
            height: atTop ? Math.max(0, (screen.heroTop.billboard ? heroHeight : screen.heroTop.space)
                                       - screen.heroTop.shift - scroll.spacing)
                        : implicitHeight
            readonly property real heroHeight: item && item.heroHeight !== undefined ? item.heroHeight : 0
            readonly property var row: !atTop && modelData >= 0 ? screen.homeData.rows[modelData] : null
            sourceComponent: atTop ? topBlock
                           : modelData < 0 ? personalBlock
                           : row.type === "continue" ? continueRow
                           : row.type === "schedule" ? scheduleRow : titlesRow
        }
        footer: Item { width: 1; height: 36 }
    }
    Component {
        id: topBlock
        Item {
            readonly property real heroHeight: hero.height
            HeroBillboard {
                id: hero
                visible: screen.heroTop.billboard
                width: scroll.width
                titles: screen.homeData ? screen.homeData.hero : []
                router: screen.router
            }
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 12
                visible: screen.reloading && screen.shown === "body"
                running: visible
            }
        }
    }

    Component {
        id: titlesRow
        ContentRow {
            id: tr
            readonly property var row: parent.row
            objectName: "home-row-" + tr.row.id
            title: tr.row.title
            subtitle: tr.row.note !== undefined ? tr.row.note : ""
            count: tr.row.titles.length
            delegate: HoverTitleCard {
                width: cardWidth
                titleCard: tr.row.titles[cardIndex]
                progress: tr.row.titles[cardIndex].progress > 0 ? tr.row.titles[cardIndex].progress
                                                             : undefined
            }
        }
    }
    Component {
        id: continueRow
        ContentRow {
            id: cr
            readonly property var row: parent.row
            objectName: "home-row-" + cr.row.id
            title: cr.row.title
            count: cr.row.continueItems.length
            delegate: ContinueCard {
                width: cardWidth
                item: cr.row.continueItems[cardIndex]
            }
        }
    }
    Component {
        id: scheduleRow
        ContentRow {
            id: sr
            readonly property var row: parent.row
            objectName: "home-row-" + sr.row.id
            title: sr.row.title
            count: sr.row.scheduleEntries.length
            delegate: ScheduleCard {
                width: cardWidth
                entry: sr.row.scheduleEntries[cardIndex]
            }
        }
    }
    Component {
        id: personalBlock
        Column {
            width: scroll.width
            spacing: 36
            // One place per row in the fixed order, each filled while its
            // row shows: a row that comes or goes leaves the others, and
            // their open popovers, as they are.
            Repeater {
                model: HomeRules.personalOrder()
                Loader {
                    required property string modelData
                    width: scroll.width
                    active: screen.personal.indexOf(modelData) >= 0
                    visible: active
                    sourceComponent: modelData === "CoupleHomeStrip" ? coupleStrip
                                   : modelData === "RecapBanner" ? recapBanner
                                   : modelData === "ReadyForBothRow" ? readyForBothRow
                                   : modelData === "CatchupRow" ? catchupRow
                                   : modelData === "DownloadedRow" ? downloadedRow
                                   : modelData === "OurListRow" ? ourListRow
                                   : modelData === "FromYourPeopleRow" ? fromYourPeopleRow
                                   : modelData === "YourRequestsRow" ? yourRequestsRow : null
                }
            }
        }
    }
    Component {
        id: coupleStrip
        CoupleHomeStrip {
            pageWidth: scroll.width
            router: screen.router
            snackHost: snack
        }
    }
    Component {
        id: recapBanner
        Item {
            implicitHeight: banner.height
            RecapBanner {
                id: banner
                x: Theme.pageGutter(scroll.width)
                width: scroll.width - 2 * x
                year: screen.recapYear !== undefined ? screen.recapYear : 0
                router: screen.router
            }
        }
    }
    Component {
        id: readyForBothRow
        ReadyForBothRow {}
    }
    Component {
        id: catchupRow
        CatchupRow {
            router: screen.router
            snackHost: snack
        }
    }
    Component {
        id: ourListRow
        OurListRow { entries: screen.ourList }
    }
    Component {
        id: fromYourPeopleRow
        FromYourPeopleRow {}
    }
    Component {
        id: yourRequestsRow
        YourRequestsRow {
            requests: screen.homeRequests
            card: Component {
                RequestHomeCard {
                    request: parent.request
                    cardWidth: parent.width
                    router: screen.router
                    downloadsRevision: downloads.hasValue ? downloads.value.revision : 0
                }
            }
        }
    }
    Component {
        id: downloadedRow
        DownloadedRow { cards: screen.downloadedCards }
    }

    Item {
        id: popovers
        objectName: "home-popovers"
        anchors.fill: parent
        z: 50
    }
    SnackHost { id: snack }
}
