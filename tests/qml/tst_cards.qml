import QtQuick
import QtTest
import Ombla
import OmblaTest

// The title cards, rows and popover on the virtual clock: geometry, the
// hover delays, placement, captions, the offline shade and the list toggle.
Item {
    id: page
    width: 1280
    height: 800
    property var router: fakeRouter
    property Item snackHost: snack
    property Item popoverLayer: overlay

    QtObject {
        id: fakeRouter
        property var pushed: []
        property var went: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) { went = went.concat([l]) }
    }
    Item { id: stage; anchors.fill: parent }
    Item { id: overlay; anchors.fill: parent; z: 10 }
    SnackHost { id: snack }

    Component {
        id: rowComponent
        ContentRow {
            title: "Row"
            count: 10
            delegate: Rectangle { width: cardWidth; height: 20; color: "gray" }
        }
    }
    Component {
        id: hoverComponent
        HoverTitleCard {}
    }
    Component {
        id: posterComponent
        PosterCard {}
    }
    Component {
        id: toggleComponent
        WatchlistToggleButton {}
    }
    Component {
        id: shadeComponent
        OfflineShade { width: 200; height: 300 }
    }
    Component {
        id: continueComponent
        ContinueCard { width: 288 }
    }
    Component {
        id: scheduleComponent
        ScheduleCard { width: 288 }
    }
    Component {
        id: endsComponent
        EndsAt {}
    }
    Component {
        id: downloadButtonComponent
        DownloadStateButton { width: 700 }
    }
    Component {
        id: countdownComponent
        CountdownChip {}
    }

    TestCase {
        name: "Cards"
        when: windowShown

        function init() {
            CardTestHooks.start()
            fakeRouter.pushed = []
            fakeRouter.went = []
        }
        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
            wait(0)
            CardTestHooks.stop()
        }
        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = find(kids[i], name)
                if (f)
                    return f
            }
            return null
        }
        function film(id, extra) {
            var o = {id: id, kind: "movie", name: "Film " + id, year: 2019, rating: 7.46}
            for (var k in extra)
                o[k] = extra[k]
            return CardTestHooks.card(JSON.stringify(o))
        }

        function test_rowGeometry_data() {
            return [
                {tag: "1280", w: 1280, gutter: 51.2, count: 4, card: 288.4, strip: 162.225, page: 1185.6},
                {tag: "599", w: 599, gutter: 16, count: 2, card: 279.5, strip: 157.21875, page: 575},
                {tag: "600", w: 600, gutter: 24, count: 4, card: 132, strip: 74.25, page: 560},
            ]
        }
        function test_rowGeometry(data) {
            var row = createTemporaryObject(rowComponent, stage, {width: data.w})
            fuzzyCompare(row.geometry.gutter, data.gutter, 1e-9)
            compare(row.geometry.count, data.count)
            fuzzyCompare(row.geometry.cardWidth, data.card, 1e-9)
            fuzzyCompare(row.strip.height, data.strip, 1e-9)
            fuzzyCompare(row.geometry.pageStep, data.page, 1e-9)
            tryVerify(function() { return row.strip.count === 10 })
            var cell = row.strip.itemAtIndex(0)
            fuzzyCompare(cell.width, data.card, 1e-9)
            if (data.w === 1280)
                fuzzyCompare(CardRules.popover(0, 0, data.card, data.strip, 1280, 800, 1.5, 320).width,
                             432.6, 1e-9)
        }

        function test_arrowsAndPaging() {
            var row = createTemporaryObject(rowComponent, stage, {width: 1280})
            tryVerify(function() { return row.strip.contentWidth > 0 })
            var left = find(row, "rowArrowLeft")
            var right = find(row, "rowArrowRight")
            tryVerify(function() { return row.atStart && !row.atEnd })
            verify(!left.visible && right.visible)
            // Offsets from the strip's start, whatever origin the list settles on.
            var strip = row.strip
            function at(o) { strip.contentX = strip.originX - strip.leftMargin + o }
            function offset() { return strip.contentX - strip.originX + strip.leftMargin }
            var flips = row.flagChanges
            // Within 2 px of the start: still at the start, nothing rebuilt.
            at(2)
            verify(row.atStart)
            compare(row.flagChanges, flips)
            at(3)
            verify(!row.atStart && left.visible)
            at(40)
            compare(row.flagChanges, flips + 1, "a scroll step that flips nothing rebuilds nothing")
            // Scrolling far builds the cards on the way, which settles the
            // list's origin; aim again once it has.
            at(row._maxExtent() - 2)
            wait(0)
            at(row._maxExtent() - 2)
            verify(row.atEnd && !right.visible)
            // A page step near the end stops at the end.
            at(row._maxExtent() - 100)
            row.page(true)
            tryVerify(function() { return Math.abs(offset() - row._maxExtent()) < 0.5 }, 3000)
            // Back one page; the list re-estimates its origin by a pixel or
            // two while cards are built on the way.
            row.page(false)
            tryVerify(function() { return Math.abs(offset() - (row._maxExtent() - row.geometry.pageStep)) < 3 }, 3000)
        }

        function test_popoverDelay() {
            var card = createTemporaryObject(hoverComponent, stage, {x: 400, y: 300, width: 288.4,
                                                                     titleCard: film(7, {})})
            var pop = find(overlay, "hoverPopover")
            verify(pop !== null, "the popover surface sits in the screen's overlay")
            mouseMove(card, 20, 20)
            CardTestHooks.advance(499)
            verify(!pop.visible, "499 ms shows nothing")
            CardTestHooks.advance(1)
            verify(pop.visible, "500 ms shows the popover")
            mouseMove(page, 5, 5)
            CardTestHooks.advance(120)
            verify(!pop.visible)

            // Leaving and coming back restarts the delay.
            mouseMove(card, 20, 20)
            CardTestHooks.advance(300)
            mouseMove(page, 5, 5)
            mouseMove(card, 30, 30)
            CardTestHooks.advance(300)
            verify(!pop.visible, "the delay started again on re-entry")
            CardTestHooks.advance(200)
            verify(pop.visible)

            // From the card onto the popover within 120 ms keeps it.
            mouseMove(page, 5, 5)
            CardTestHooks.advance(100)
            mouseMove(pop, pop.width / 2, pop.height - 5)
            CardTestHooks.advance(400)
            verify(pop.visible, "the pointer on the popover keeps it")
            mouseMove(page, 5, 5)
            CardTestHooks.advance(119)
            verify(pop.visible)
            CardTestHooks.advance(1)
            verify(!pop.visible, "120 ms off both hides it")
        }

        function test_popoverPlacement_data() {
            return [
                {tag: "right edge", x: 1100, y: 300, left: 1280 - 432.6 - 16, top: 300 + 81.1125 - 432.6 * 9 / 32 - 8},
                {tag: "bottom edge", x: 400, y: 700, left: 400 + 144.2 - 216.3, top: 800 - 432.6 * 9 / 16 - 190},
                {tag: "top edge", x: 400, y: 0, left: 400 + 144.2 - 216.3, top: 8},
            ]
        }
        function test_popoverPlacement(data) {
            var card = createTemporaryObject(hoverComponent, stage, {x: data.x, y: data.y, width: 288.4,
                                                                     titleCard: film(7, {})})
            var pop = find(overlay, "hoverPopover")
            card.show()
            fuzzyCompare(pop.x, data.left, 1e-6)
            fuzzyCompare(pop.y, data.top, 1e-6)
            fuzzyCompare(pop.width, 432.6, 1e-6)
        }

        function test_popoverFollowsTheDownload() {
            var card = createTemporaryObject(hoverComponent, stage, {x: 400, y: 300, width: 288.4,
                                                                     titleCard: film(7, {})})
            card.show()
            var pop = find(overlay, "hoverPopover")
            tryVerify(function() { return find(pop, "popover-download-7") !== null })
            verify(find(pop, "popover-download-7").visible)
            compare(find(pop, "popover-download-7").tooltip, "Download")
            CardTestHooks.setJobs([{file: 70, title: 7, status: "downloading", done: 420, size: 1000}])
            var ring = find(pop, "popover-downloading-7")
            verify(ring.visible && !find(pop, "popover-download-7").visible)
            compare(ring.tooltip, "Downloading 42%")
            CardTestHooks.setJobs([{file: 70, title: 7, status: "completed", done: 1000, size: 1000}])
            verify(find(pop, "popover-play-7").visible)
            verify(find(pop, "popoverDownloaded").visible)
            mouseClick(find(pop, "popover-play-7"))
            compare(fakeRouter.pushed, ["/play/70"])
        }

        function test_showOffersEpisodesAndFilmFailureMessage() {
            var show = CardTestHooks.card(JSON.stringify({id: 9, kind: "show", name: "Lane"}))
            var card = createTemporaryObject(hoverComponent, stage, {x: 400, y: 300, width: 288.4, titleCard: show})
            card.show()
            var pop = find(overlay, "hoverPopover")
            var button = find(pop, "popover-download-9")
            compare(button.tooltip, "Choose episodes")
            mouseClick(button)
            compare(fakeRouter.pushed, ["/title/9"])
        }

        function test_captions_data() {
            return [
                {tag: "film", card: {id: 1, kind: "movie", name: "A", year: 2019, rating: 7.46}, text: "2019  ·  ", rating: "7.5"},
                {tag: "show", card: {id: 1, kind: "show", name: "A", year: 2019, season_count: 1}, text: "2019  ·  1 Season", rating: ""},
                {tag: "year alone", card: {id: 1, kind: "show", name: "A", year: 2019}, text: "2019", rating: ""},
                {tag: "nothing", card: {id: 1, kind: "movie", name: "A"}, text: "", rating: ""},
            ]
        }
        function test_captions(data) {
            var poster = createTemporaryObject(posterComponent, stage,
                                               {width: 200, titleCard: CardTestHooks.card(JSON.stringify(data.card))})
            var second = find(poster, "captionSecond")
            compare(second.visible, data.text !== "" || data.rating !== "")
            compare(find(poster, "captionText").text, data.text)
            compare(find(poster, "captionRating").visible, data.rating !== "")
            compare(find(poster, "captionRating").text, data.rating)
            verify(!find(poster, "posterProgress").visible, "no progress, no bar")
        }

        function test_continueCards_data() {
            return [
                {tag: "59 s left", item: {title: {id: 1, name: "A"}, position_s: 41, duration_s: 100, media_file_id: 4}, caption: undefined, art: ""},
                {tag: "90 s left", item: {title: {id: 1, name: "A"}, position_s: 10, duration_s: 100}, caption: "2m left", art: ""},
                {tag: "episode", item: {title: {id: 1, name: "A", backdrop: "/b.jpg"}, position_s: 10, duration_s: 100, media_file_id: 9,
                                        episode: {id: 3, season_number: 2, episode_number: 5, name: "Gone", still: "/s.jpg"}},
                 caption: "S2:E5 Gone", art: "/s.jpg"},
            ]
        }
        function test_continueCards(data) {
            var card = createTemporaryObject(continueComponent, stage,
                                             {item: CardTestHooks.continueItem(JSON.stringify(data.item))})
            compare(card.caption, data.caption)
            compare(card.artPath, data.art)
            verify(card.progress !== undefined, "a continue card always shows its progress")
            if (data.item.media_file_id)
                compare(card.mediaFileId, data.item.media_file_id)
        }

        function test_scheduleCards() {
            var without = createTemporaryObject(scheduleComponent, stage,
                {entry: CardTestHooks.scheduleEntry(JSON.stringify({id: 3, display_name: "New", date: "2026-01-02T20:00:00Z"}))})
            without.action()
            compare(fakeRouter.went, ["/coming-up"])
            var withTitle = createTemporaryObject(scheduleComponent, stage,
                {entry: CardTestHooks.scheduleEntry(JSON.stringify({id: 4, display_name: "Lane", date: "2026-01-02T20:00:00Z",
                                                                     title: {id: 8, name: "Lane"}}))})
            withTitle.action()
            compare(fakeRouter.pushed, ["/title/8"])
        }

        function test_countdown() {
            var now = new Date(Date.UTC(2026, 0, 1, 0, 0, 0))
            var soon = createTemporaryObject(countdownComponent, stage,
                                             {target: new Date(now.getTime() + 30000), now: now})
            compare(soon.text, "in 1 min")
            verify(!soon.out)
            var past = createTemporaryObject(countdownComponent, stage,
                                             {target: new Date(now.getTime() - 1000), now: now})
            compare(past.text, "Out now")
            verify(past.out)
        }

        function test_shadeFollowsOnlyItsOwnTitle() {
            var shade = createTemporaryObject(shadeComponent, stage, {titleId: 10})
            compare(shade.tag, "")
            var builds = shade.builds
            // Other titles downloading and finishing: this card hears nothing.
            for (var tick = 1; tick <= 3; ++tick)
                CardTestHooks.setJobs([{file: 20, title: 20, status: "downloading", done: tick * 100}])
            CardTestHooks.setJobs([{file: 20, title: 20, status: "completed", done: 1000}])
            compare(shade.builds, builds, "another title's downloads rebuild nothing")
            CardTestHooks.setJobs([{file: 20, title: 20, status: "completed", done: 1000},
                                   {file: 11, title: 10, status: "completed", done: 1000}])
            compare(shade.builds, builds + 1)
            CardTestHooks.setOnline(false)
            compare(shade.tag, "have")
            CardTestHooks.setJobs([{file: 20, title: 20, status: "completed", done: 1000}])
            compare(shade.tag, "online")
            // The old tag fades out while the new one fades in.
            var leaving = find(shade, "shade-tag-leaving")
            verify(leaving.visible)
            compare(leaving.text, "Downloaded")
            tryVerify(function() { return !leaving.visible }, 2000)
            tryVerify(function() { return shade.strength === 1 }, 2000)
        }

        function test_toggleMorphsOnAChangeFromElsewhere() {
            var toggle = createTemporaryObject(toggleComponent, stage, {size: 40, titleCard: film(7, {})})
            compare(toggle.morph, 0)
            compare(toggle.objectName, "watchlist-toggle-7")
            compare(toggle.Accessible.name, "Add to Our List")
            // Another device added it: the live refetch publishes the list.
            CardTestHooks.setOnList(7, true, false)
            tryVerify(function() { return toggle.burst > 0 }, 1000, "the add throws the ring")
            tryCompare(toggle, "morph", 1, 2000)
            compare(toggle.Accessible.name, "Remove from Our List")
            verify(!find(toggle, "heartBadge").visible)
            CardTestHooks.setOnList(7, true, true)
            verify(find(toggle, "heartBadge").visible, "everybody wants it: the heart")
        }

        function test_toggleKnownPeopleWithoutAList() {
            var people = [{id: 1, name: "olive"}, {id: 3, name: "sam"}]
            var toggle = createTemporaryObject(toggleComponent, stage,
                                               {size: 40, titleCard: film(7, {}), knownPeople: people})
            compare(toggle.morph, 1, "the check shows without animating")
            verify(toggle.on && toggle.all)
            compare(toggle.burst, 0)
        }

        function test_toggleSizes_data() {
            return [{tag: "20", size: 20, stroke: 2, heart: 10}, {tag: "60", size: 60, stroke: 3.6, heart: 15}]
        }
        function test_toggleSizes(data) {
            var toggle = createTemporaryObject(toggleComponent, stage, {size: data.size, titleCard: film(7, {})})
            fuzzyCompare(find(toggle, "plusCheck").strokeWidth, data.stroke, 1e-9)
            fuzzyCompare(find(toggle, "heartBadge").heartSize, data.heart, 1e-9)
        }

        function test_downloadButtonStates_data() {
            return [
                {tag: "no job", jobs: [], shown: ["download-70"], status: ""},
                {tag: "canceled", jobs: [{status: "canceled"}], shown: ["download-70"], status: ""},
                {tag: "queued", jobs: [{status: "queued"}], shown: ["status-70", "control-70"],
                 status: "Queued", control: "Pause download"},
                {tag: "waiting", jobs: [{status: "waiting"}], shown: ["status-70", "control-70"],
                 status: "Waiting for connection…", control: "Pause download"},
                {tag: "downloading", jobs: [{status: "downloading", done: 4999, size: 10000}],
                 shown: ["status-70", "control-70"], status: "Downloading 49%", control: "Pause download"},
                {tag: "disk full", jobs: [{status: "paused", code: "disk_full", done: 10, size: 100}],
                 shown: ["status-70", "control-70"], status: "Paused · disk full", control: "Resume download"},
                {tag: "failed", jobs: [{status: "failed", error: "The server went away."}],
                 shown: ["status-70", "control-70", "downloadNote"], status: "Download failed", control: "Retry",
                 note: "The server went away."},
                {tag: "completed, not resumable", jobs: [{status: "completed", done: 1000}], watch: [20, 6000],
                 shown: ["play-70"], play: "Play"},
                {tag: "completed at 25 of 100 min", jobs: [{status: "completed", done: 1000}], watch: [1500, 6000],
                 shown: ["play-70", "start-over-70"], play: "Resume from 25:00"},
                {tag: "completed at 96 %", jobs: [{status: "completed", done: 1000}], watch: [5760, 6000],
                 shown: ["play-70"], play: "Play"},
            ]
        }
        function test_downloadButtonStates(data) {
            var jobs = data.jobs.map(function(j) {
                var o = {file: 70, title: 7, size: j.size || 1000, done: j.done || 0, status: j.status}
                if (j.code) o.code = j.code
                if (j.error) o.error = j.error
                return o
            })
            CardTestHooks.setJobs(jobs)
            if (data.watch)
                CardTestHooks.setWatch(70, data.watch[0], data.watch[1])
            var detail = CardTestHooks.detail(JSON.stringify({id: 7, name: "Up", files: [{id: 70, size: 1000}]}))
            var button = createTemporaryObject(downloadButtonComponent, stage,
                                               {detail: detail, file: detail.files[0]})
            var all = ["download-70", "status-70", "control-70", "play-70", "start-over-70", "play-now-70", "downloadNote"]
            for (var i = 0; i < all.length; ++i)
                compare(find(button, all[i]).visible, data.shown.indexOf(all[i]) >= 0, all[i])
            if (data.status)
                compare(find(button, "status-70").label, data.status)
            if (data.control)
                compare(find(button, "control-70").tooltip, data.control)
            if (data.note)
                compare(find(button, "downloadNote").text, data.note)
            if (data.play)
                compare(find(button, "play-70").label, data.play)
            if (data.shown.indexOf("start-over-70") >= 0) {
                mouseClick(find(button, "start-over-70"))
                compare(fakeRouter.pushed, ["/play/70?start=0"])
            }
        }

        function test_endsAtTicks() {
            CardTestHooks.setWallMs(new Date(2026, 0, 1, 21, 50, 0).getTime())
            var ends = createTemporaryObject(endsComponent, stage, {remainingMs: 2 * 3600 * 1000})
            compare(ends.clock, "11:50 PM")
            CardTestHooks.setWallMs(new Date(2026, 0, 1, 21, 51, 0).getTime() - 15000)
            CardTestHooks.advance(15000)
            compare(ends.clock, "11:51 PM")
            var none = createTemporaryObject(endsComponent, stage, {remainingMs: 0})
            verify(!none.visible)
        }
    }
}
