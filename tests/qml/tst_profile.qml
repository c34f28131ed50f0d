import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The account menu, the profile page, the privacy rows, the avatar picker
// and the home feed row against the test server with the demo's people:
// what each shows for the user document the server sends, where their
// entries lead, and what the privacy rows and the picker send.
Item {
    id: page
    width: 1440
    height: 900

    Item { id: stage; anchors.fill: parent }
    QtObject {
        id: fakeRouter
        property var went: []
        property var pushed: []
        function go(l) { went = went.concat([l]) }
        function push(l) { pushed = pushed.concat([l]) }
    }
    Component {
        id: menuComponent
        Item {
            width: 300
            height: 60
            property alias menu: menu
            ProfileMenu {
                id: menu
                x: 240
                y: 10
                onGo: function(l) { fakeRouter.go(l) }
                onOpenOnTop: function(l) { fakeRouter.push(l) }
            }
        }
    }
    Component {
        id: screenComponent
        ProfileScreen { anchors.fill: parent; router: fakeRouter }
    }
    Component {
        id: privacyComponent
        Column {
            width: 820
            property alias rows: rows
            property alias tile: tile
            YourPeopleTile { id: tile; width: 820; goTo: function(l) { fakeRouter.go(l) } }
            PrivacyAudienceSettings { id: rows; width: 820 }
        }
    }
    Component {
        id: pickerComponent
        AvatarPicker {
            width: 700
            property var picked: []
            pick: function(value) { picked = picked.concat([value]) }
        }
    }
    Component {
        id: badgesComponent
        BadgesScreen { anchors.fill: parent; router: fakeRouter }
    }
    Component {
        id: overlayComponent
        BadgeUnlockOverlay { anchors.fill: parent }
    }
    Component {
        id: nudgeComponent
        StreakNudgeCard { cardWidth: 340; router: fakeRouter }
    }
    Component {
        id: rateComponent
        Item {
            id: rateHost
            width: 1000
            height: 400
            property alias ratings: state
            property alias section: section
            // A binding: a literal cannot be given to a 64-bit id.
            readonly property int ratedTitle: 2
            TitleRatingsState { id: state; titleId: rateHost.ratedTitle }
            RateAndReveal { id: section; width: 1000; ratings: state }
        }
    }
    Component {
        id: pickerOnlyComponent
        TitleStarPicker {
            property var got: []
            picked: function(v) { got = got.concat([v]) }
        }
    }
    Component {
        id: feedRowComponent
        FromYourPeopleRow { width: 1400 }
    }

    TestCase {
        name: "Profile"
        when: windowShown

        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
            wait(0)
            ProfileTestHooks.stop()
            fakeRouter.went = []
            fakeRouter.pushed = []
        }
        function start(keys) {
            ProfileTestHooks.start(keys)
            tryVerify(function() { return ProfileTestHooks.meLoaded() }, 15000, "the user document")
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
            var inKids = false
            for (var k = 0; k < kids.length; ++k)
                inKids = inKids || kids[k] === item.contentItem
            if (item.contentItem && !inKids) {
                var c = find(item.contentItem, name)
                if (c)
                    return c
            }
            return null
        }
        function shown(root, name) {
            var item = find(root, name)
            return item !== null && item.visible
        }
        function clickOn(root, name) {
            var item = find(root, name)
            verify(item && item.visible, name + " is shown")
            mouseClick(item)
        }
        function sent(method, path) {
            var all = ProfileTestHooks.requests(path)
            var out = []
            for (var i = 0; i < all.length; ++i)
                if (all[i].method === method)
                    out.push(all[i])
            return out
        }
        function openMenu(host) {
            clickOn(host, "profile-menu-button")
            tryVerify(function() { return host.menu.list.opened })
            var list = host.menu.list.contentItem
            // The entries are laid out by the next frame.
            tryVerify(function() { return list.height > 0 })
            return list
        }

        // ---- the account menu ------------------------------------------

        function test_menuEntriesLeadWhereTheySay() {
            start({capabilities: ["social.v1", "satellite.v1"]})
            var host = createTemporaryObject(menuComponent, stage)
            tryVerify(function() { return shown(host, "people-dot") }, 10000, "requests wait")
            compare(host.menu.model.name, "Olive")

            var list = openMenu(host)
            verify(shown(list, "menu-profile"))
            verify(shown(list, "menu-settings"))
            verify(shown(list, "menu-admin"), "an owner on a server with trips")
            verify(shown(list, "menu-signout"))
            verify(shown(list, "menu-tv-mode"))
            verify(!find(list, "menu-update"), "no update is ready")
            compare(find(list, "menu-profile-count").count, 2)

            clickOn(list, "menu-settings")
            compare(fakeRouter.went, ["/settings"])
            tryVerify(function() { return !host.menu.list.visible })
            clickOn(openMenu(host), "menu-admin")
            compare(fakeRouter.pushed, ["/admin"], "the panel opens on top")
            tryVerify(function() { return !host.menu.list.visible })
            clickOn(openMenu(host), "menu-profile")
            compare(fakeRouter.went, ["/settings", "/profile"])

            // Signing out asks nothing.
            tryVerify(function() { return !host.menu.list.visible })
            clickOn(openMenu(host), "menu-signout")
            tryVerify(function() { return !ProfileTestHooks.signedIn() }, 10000)
            compare(sent("POST", "/api/auth/logout").length, 1)
            compare(host.menu.model.name, "You")
            verify(!shown(host, "people-dot"))
        }

        function test_adminEntryWithoutTripsAndNoDotWithoutSocial() {
            // No trips on this server: the panel still has its overview.
            start({capabilities: []})
            var host = createTemporaryObject(menuComponent, stage)
            var list = openMenu(host)
            verify(shown(list, "menu-settings"))
            verify(find(list, "menu-admin"))
            wait(200)
            verify(!shown(host, "people-dot"), "no dot without social.v1")
            compare(sent("GET", "/api/connections/requests").length, 0)
        }

        // ---- the profile page --------------------------------------------

        function test_profilePage() {
            start({capabilities: ["social.v1"]})
            var s = createTemporaryObject(screenComponent, stage)
            verify(shown(s, "profile-header"))
            compare(find(s, "profile-name").shownName, "Olive")
            verify(shown(s, "profile-role"), "an owner wears the chip")
            compare(find(s, "profile-role").role, "owner")
            tryVerify(function() { return shown(s, "profile-people") }, 10000)
            tryVerify(function() { return shown(s, "profile-count-people") }, 10000)
            compare(find(s, "profile-count-people").count, 2)
            verify(shown(s, "profile-badges"), "the badges page")
            tryVerify(function() { return shown(s, "profile-streak") }, 10000)
            compare(find(s, "streak-chip").label, "3 weeks")
            // The first chip to see the counted week bumps; the next does not.
            tryVerify(function() { return find(s, "streak-chip").bumping }, 3000)
            compare(find(s, "profile-body").profileState.streakText, "This week counts. Best: 5 weeks")

            var again = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return shown(again, "profile-streak") }, 10000)
            wait(300)
            verify(!find(again, "streak-chip").bumping)
            again.destroy()

            clickOn(s, "profile-people")
            clickOn(s, "profile-avatar")
            clickOn(s, "profile-change-picture")
            compare(fakeRouter.went, ["/people", "/settings", "/settings"])
        }

        function test_profileWithoutSocialOrStreaks() {
            start({capabilities: [], features: {streaks: false}})
            var s = createTemporaryObject(screenComponent, stage)
            verify(shown(s, "profile-header"))
            wait(300)
            verify(!shown(s, "profile-people"))
            verify(shown(s, "profile-badges"), "badges need no connections")
            verify(!shown(s, "profile-streak"))
            compare(sent("GET", "/api/streak").length, 0, "nothing asked with the flag off")
        }

        function test_recapRowOpensTheStoryOnTop() {
            // The fixture's server has recaps of 2027 and 2028.
            start({capabilities: []})
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return shown(s, "profile-recap") }, 10000)
            compare(find(s, "profile-recap").title, "Our Year")
            clickOn(s, "profile-recap")
            compare(fakeRouter.pushed, ["/recap"])
        }

        function test_tripsRowForAnAdminOnAServerWithTrips() {
            start({capabilities: ["satellite.v1"]})
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return shown(s, "profile-trips") }, 10000)
            compare(find(s, "profile-trips").title, "Trips")
            clickOn(s, "profile-trips")
            compare(fakeRouter.went, ["/trips"])
        }

        function test_remoteRowOnAServerWithTheRemote() {
            start({capabilities: ["remote.v1"]})
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return shown(s, "profile-remote") }, 10000)
            compare(find(s, "profile-remote").title, "Remote")
            clickOn(s, "profile-remote")
            compare(fakeRouter.pushed, ["/remote"], "on top of the profile")
        }

        // ---- the privacy rows --------------------------------------------

        function choice(rows, key) { return find(rows, key + "-choice") }
        function shownValue(rows, key) {
            var c = choice(rows, key)
            return c.model[c.currentIndex].value
        }
        function pick(rows, key, value) {
            var c = choice(rows, key)
            for (var i = 0; i < c.model.length; ++i)
                if (c.model[i].value === value) {
                    c.currentIndex = i
                    c.activated(i)
                    return
                }
            fail("no choice " + value)
        }
        function privacyPuts() { return sent("PUT", "/api/auth/me/privacy") }

        // Beside the texts on the desktop, under them in a phone-wide
        // window, so the texts keep the row's width; a row without a
        // control never moves.
        function test_privacyRowsOnAPhone() {
            start({capabilities: ["social.v1", "privacy.v2"],
                   privacy: {place: "everyone", online: "partner", downloads: "", activity: "nobody",
                             invites_from: "connections", replay_from: "together", by_username: false}})
            var box = createTemporaryObject(privacyComponent, stage)
            var rows = box.rows
            tryVerify(function() { return find(rows, "privacy-online") !== null })
            var line = find(rows, "privacy-online")
            var c = choice(rows, "privacy-online")
            verify(!line.stacked)
            compare(c.mapToItem(line, 0, 0).x + c.width, line.width - 16)
            rows.width = 358
            verify(line.stacked)
            var at = c.mapToItem(line, 0, 0)
            compare(at.x, 54)
            verify(at.y + c.height <= line.height - 12, "inside the row")
            verify(line.height > c.height + 40, "the texts above it")
            verify(find(rows, "privacy-by-username-row").stacked)
            verify(!find(rows, "privacy-owner").stacked)
        }

        function test_privacyRows() {
            start({capabilities: ["social.v1", "privacy.v2"],
                   privacy: {place: "everyone", online: "partner", downloads: "", activity: "nobody",
                             invites_from: "connections", replay_from: "together", by_username: false}})
            var box = createTemporaryObject(privacyComponent, stage)
            var rows = box.rows
            verify(rows.visible)
            compare(shownValue(rows, "privacy-place"), "connections", "outside the choices")
            compare(choice(rows, "privacy-place").displayText, "Your people")
            compare(shownValue(rows, "privacy-online"), "partner")
            compare(shownValue(rows, "privacy-downloads"), "connections", "empty")
            compare(shownValue(rows, "privacy-activity"), "nobody")
            compare(shownValue(rows, "privacy-replay"), "together")
            verify(!find(rows, "privacy-by-username").checked)
            compare(find(rows, "privacy-by-username-row").subtitle,
                    "Nobody can ask to connect by typing your username.")
            verify(shown(rows, "privacy-owner"))
            tryCompare(box.tile, "subtitle", "3 people · 2 waiting for you", 10000)

            // The stored value sends nothing; "Your people" over a value
            // outside the choices sends "connections"; one key each time.
            pick(rows, "privacy-online", "partner")
            pick(rows, "privacy-place", "connections")
            tryVerify(function() { return privacyPuts().length === 1 })
            compare(JSON.stringify(privacyPuts()[0].json), JSON.stringify({place: "connections"}))

            // The pick shows once the saved privacy is back in the user.
            ProfileTestHooks.next({method: "PUT", path: "/api/auth/me/privacy", gate: "privacy"})
            pick(rows, "privacy-online", "nobody")
            tryVerify(function() { return privacyPuts().length === 2 })
            wait(100)
            compare(shownValue(rows, "privacy-online"), "partner", "still the stored value")
            ProfileTestHooks.openGate("privacy")
            tryVerify(function() { return shownValue(rows, "privacy-online") === "nobody" }, 5000)
            compare(JSON.stringify(privacyPuts()[1].json), JSON.stringify({online: "nobody"}))

            var byName = find(rows, "privacy-by-username")
            mouseClick(byName)
            tryVerify(function() { return privacyPuts().length === 3 })
            compare(JSON.stringify(privacyPuts()[2].json), JSON.stringify({by_username: true}))
            tryVerify(function() { return byName.checked })
            compare(find(rows, "privacy-by-username-row").subtitle,
                    "People who know your username can ask to connect.")

            // Both sentences, in red, and a success clears them.
            ProfileTestHooks.goOffline()
            pick(rows, "privacy-activity", "partner")
            tryCompare(find(rows, "privacy-error"), "text",
                       "You're offline. Try again once you're connected.", 5000)
            verify(find(rows, "privacy-error").visible)
            compare(String(find(rows, "privacy-error").color), "#ff5a5f")
            compare(shownValue(rows, "privacy-activity"), "nobody")
            ProfileTestHooks.goOnline()
            ProfileTestHooks.next({method: "PUT", path: "/api/auth/me/privacy", status: 500,
                                   body: {error: "x"}})
            pick(rows, "privacy-activity", "partner")
            tryCompare(find(rows, "privacy-error"), "text", "Couldn't save that. Please try again.", 5000)
            pick(rows, "privacy-activity", "partner")
            tryVerify(function() { return !find(rows, "privacy-error").visible }, 5000)
            // The saved value comes back with the user's record, after the answer.
            tryVerify(function() { return shownValue(rows, "privacy-activity") === "partner" }, 5000)
        }

        function test_noPrivacyRowsWithoutPerItemAudiences() {
            start({capabilities: ["social.v1"]})
            var box = createTemporaryObject(privacyComponent, stage)
            verify(!box.rows.visible)
            box.tile.tapAction()
            compare(fakeRouter.went, ["/people"])
        }

        // ---- the avatar picker -------------------------------------------

        function tabIds(picker) {
            var out = []
            for (var i = 0; i < picker.tabs.length; ++i) {
                var t = find(picker, "avatar-tab-" + picker.tabs[i].id)
                verify(t && t.visible)
                out.push(picker.tabs[i].id)
            }
            return out
        }

        function test_pickerWithoutPacks() {
            start({features: {avatar_packs: false}})
            var picker = createTemporaryObject(pickerComponent, stage)
            wait(200)
            compare(tabIds(picker), ["presets", "upload"])
            compare(sent("GET", "/api/avatar-packs").length, 0)
        }

        function test_pickerPacks() {
            start({})
            var far = ProfileTestHooks.startSecondServer() + "/art/titles/1/poster.jpg"
            ProfileTestHooks.control("POST", "avatar_packs", {packs: [
                {id: "p1", name: "Blank", avatars: [{id: "a0", no_url: true}]},
                {id: "p2", name: "Far", avatars: [{id: "a1", url: far}, {id: "a2"}]}]})
            ProfileTestHooks.discardPacks()
            var picker = createTemporaryObject(pickerComponent, stage, {current: far})
            tryVerify(function() { return picker.tabs.length === 3 }, 10000)
            compare(tabIds(picker), ["presets", "pack:p2", "upload"], "the pack without pictures is left out")

            // The Flow places the tab it has just made at its next polish; a
            // click before that lands on the tab that holds its place now.
            var presetsTab = find(picker, "avatar-tab-presets")
            var packTab = find(picker, "avatar-tab-pack:p2")
            tryVerify(function() { return packTab.x >= presetsTab.x + presetsTab.width }, 5000,
                      "the pack's tab placed after the presets")
            clickOn(picker, "avatar-tab-pack:p2")
            compare(picker.shownTab, "pack:p2")
            tryVerify(function() { return shown(picker, "pack-avatar-a1") && shown(picker, "pack-avatar-a2") })
            verify(find(picker, "pack-avatar-a1").selected, "the ring on the current picture's address")
            verify(!find(picker, "pack-avatar-a2").selected)
            compare(find(picker, "pack-avatar-a2").label, "Far 2")

            clickOn(picker, "pack-avatar-a1")
            compare(picker.picked, [], "the current picture is not chosen again")
            clickOn(picker, "pack-avatar-a2")
            compare(picker.picked, ["pack:a2"])
            picker.busy = true
            clickOn(picker, "pack-avatar-a2")
            clickOn(picker, "avatar-tab-presets")
            // The presets' grid is made and placed once the tab is shown.
            tryVerify(function() { return shown(picker, "avatar-choice-sun") }, 5000)
            waitForRendering(picker)
            clickOn(picker, "avatar-choice-sun")
            compare(picker.picked, ["pack:a2"], "nothing while busy")
            picker.busy = false
            clickOn(picker, "avatar-choice-sun")
            compare(picker.picked, ["pack:a2", "preset:sun"])

            // The picture at a full address comes from its own host, without
            // the sign-in.
            tryVerify(function() {
                return ProfileTestHooks.secondServerAuthorizations("/art/titles/1/poster.jpg").length > 0
            }, 10000)
            var auths = ProfileTestHooks.secondServerAuthorizations("/art/titles/1/poster.jpg")
            for (var i = 0; i < auths.length; ++i)
                compare(auths[i], 0)

            // A pack that vanishes takes its tab with it.
            clickOn(picker, "avatar-tab-pack:p2")
            ProfileTestHooks.control("POST", "avatar_packs", {packs: []})
            ProfileTestHooks.discardPacks()
            tryVerify(function() { return picker.tabs.length === 2 }, 10000)
            compare(picker.tab, "pack:p2")
            compare(picker.shownTab, "presets")
            tryVerify(function() { return shown(picker, "presets") }, 5000)
        }

        // ---- the home feed row -------------------------------------------

        function test_feedRowShownAndHidden() {
            start({capabilities: ["feed.v1"]})
            var row = createTemporaryObject(feedRowComponent, stage)
            tryVerify(function() { return row.visible }, 10000)
            compare(row.items.length, 4)
            verify(find(row, "feed-0"))
            row.destroy()
            wait(0)
            ProfileTestHooks.stop()

            start({capabilities: []})
            var none = createTemporaryObject(feedRowComponent, stage)
            wait(300)
            verify(!none.visible)
            compare(none.implicitHeight, 0)
            compare(sent("GET", "/api/feed").length, 0)
        }
        // ---- badges ----------------------------------------------------

        function test_badgesScreenListsEarnedThenComing() {
            start({capabilities: ["social.v1"]})
            var screen = createTemporaryObject(badgesComponent, stage)
            tryVerify(function() { return shown(screen, "badges-screen") }, 10000)
            compare(find(screen, "badges-title").text, "Our badges")
            compare(find(screen, "badges-count").text, "1 of 3 earned together")
            verify(shown(find(screen, "badges-earned"), "badge-first-date"))
            verify(shown(find(screen, "badges-up-next"), "badge-night-owls"))
            verify(shown(find(screen, "badges-up-next"), "badge-marathon"))
            tryVerify(function() { return shown(screen, "streak-chip") }, 5000, "3 weeks")
        }

        function test_badgesOffShowsOnlyTheOffState() {
            start({capabilities: ["social.v1"], features: {badges: false}})
            var screen = createTemporaryObject(badgesComponent, stage)
            tryVerify(function() { return shown(screen, "badges-off") }, 5000)
            verify(!shown(screen, "badges-screen"))
            compare(sent("GET", "/api/badges").length, 0, "nothing asked")
        }

        function test_badgesFailingOfflineOfferTryAgain() {
            start({capabilities: ["social.v1"]})
            ProfileTestHooks.goOffline()
            var screen = createTemporaryObject(badgesComponent, stage)
            tryVerify(function() { return shown(screen, "badges-error") }, 15000)
            ProfileTestHooks.goOnline()
            clickOn(screen, "badges-retry")
            tryVerify(function() { return shown(screen, "badges-screen") }, 10000)
        }

        function test_unlockedBadgesAreCelebratedOneAfterTheOther() {
            start({capabilities: ["social.v1"]})
            var overlay = createTemporaryObject(overlayComponent, stage)
            verify(!overlay.visible)
            ProfileTestHooks.queueBadge({id: "night-owls", name: "Night owls", description: "Five films after midnight."})
            ProfileTestHooks.queueBadge({id: "duo", name: "Dynamic duo"})
            tryVerify(function() { return shown(overlay, "unlock-night-owls") })
            compare(find(overlay, "badge-unlock-name").text, "Night owls")
            // Left alone it stays: at the end of its timeline it is still up.
            var first = find(overlay, "unlock-night-owls")
            first.running = false
            first.t = 1
            wait(0)
            verify(shown(overlay, "unlock-night-owls"))
            // A tap anywhere on the backdrop dismisses it; the next starts.
            mouseClick(overlay, 40, 40)
            tryVerify(function() { return shown(overlay, "unlock-duo") })
            verify(find(overlay, "unlock-duo") !== first, "a view of its own, from the start")
            clickOn(overlay, "badge-unlock-yay")
            tryVerify(function() { return !overlay.visible })
            compare(ProfileTestHooks.queuedBadges(), 0)
        }

        function test_theNudgeCardShowsForAStreakAtRiskUntilNotThisWeek() {
            start({capabilities: ["social.v1"]})
            ProfileTestHooks.control("POST", "streak", {username: "olive", weeks: 3, best: 3,
                                                        this_week: false, week_ends_in_s: 169200})
            var card = createTemporaryObject(nudgeComponent, stage)
            tryVerify(function() { return card.visible && card.height > 0 }, 10000)
            clickOn(card, "streak-nudge-plan")
            compare(fakeRouter.went, ["/list"])
            verify(card.visible, "opening the list does not hide the card")
            clickOn(card, "streak-nudge-dismiss")
            tryVerify(function() { return !card.visible })
        }
        // ---- ratings ---------------------------------------------------

        function test_thePickerGivesHalfAtTheLeftEdgeAndWholeOnTheRightHalf() {
            var picker = createTemporaryObject(pickerOnlyComponent, stage)
            mouseClick(picker, 1, picker.height / 2)
            mouseClick(picker, 34 * 2 + 30, picker.height / 2)
            compare(picker.got, [0.5, 3])
            mouseMove(picker, 34 * 3 - 5, picker.height / 2)
            mouseMove(picker, 34 * 3 + 5, picker.height / 2)
            tryCompare(picker, "hoverValue", 3.5)
            mouseMove(stage, 900, 300)
            tryCompare(picker, "hoverValue", undefined)
        }

        function test_aPeersRatingStaysLockedUntilTheUserSavesThenFlips() {
            start({capabilities: ["social.v1"]})
            var host = createTemporaryObject(rateComponent, stage)
            tryVerify(function() { return host.section.visible }, 10000, "the ratings")
            tryVerify(function() { return shown(host, "locked-2") })
            var save = find(host, "rating-save")
            verify(!save.active, "nothing picked yet")
            var picker = find(host, "star-picker")
            mouseClick(picker, 34 * 2 + 30, picker.height / 2)
            verify(save.active)
            var note = find(host, "rating-note")
            mouseClick(note)
            keyClick(Qt.Key_F)
            keyClick(Qt.Key_U)
            keyClick(Qt.Key_N)
            mouseClick(save)
            tryVerify(function() { return shown(host, "revealed-2") }, 10000, "flipped over")
            tryCompare(find(host, "revealed-number"), "text", "4.5", 5000, "counted up")
            verify(shown(host, "rating-change"))
            compare(find(host, "my-rating-number").text, "3.0")
            compare(find(host, "my-rating-note").text, "“fun”")
            compare(sent("PUT", "/api/titles/2/rating")[0].json, {stars: 3, note: "fun"})
            compare(host.ratings.chips.length, 2)
            compare(host.ratings.chips[1].stars, "4.5")
        }
    }
}
