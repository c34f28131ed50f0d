import QtQuick
import QtTest
import Ombla

TestCase {
    id: test
    name: "Kit"
    when: windowShown
    // A test case is invisible by default; the controls need to be seen to
    // take hover.
    visible: true
    width: 800
    height: 600

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    Component { id: primary; PrimaryButton { label: "Play" } }
    Component { id: secondary; SecondaryButton { label: "More info"; icon: "info"; compact: true } }
    Component { id: accent; AccentButton { label: "Download"; icon: "download" } }

    function test_buttonIsEnabledExactlyWithAnAction() {
        var b = createTemporaryObject(primary, test)
        var face = find(b, "buttonFace")
        var mouse = find(b, "buttonMouse")
        verify(!b.active)
        // White at 50 %, no hover, the arrow cursor.
        compare(face.color.a, 0.5)
        compare(face.color.r, 1)
        compare(mouse.cursorShape, Qt.ArrowCursor)
        mouseMove(b, b.width / 2, b.height / 2)
        verify(!b.hovered)
        compare(b.background.a, 0.5)

        var pressed = 0
        b.action = function() { pressed++ }
        verify(b.active)
        compare(mouse.cursorShape, Qt.PointingHandCursor)
        mouseMove(b, b.width / 2 + 1, b.height / 2)
        tryCompare(b, "hovered", true)
        compare(b.background, Qt.color("#FFD9D9D9"))
        mouseClick(b)
        compare(pressed, 1)
    }

    function test_buttonSizesAndFronts() {
        var data = [
            { c: primary, fill: "#ffffffff", fg: "#ff000000", text: 17 },
            { c: secondary, fill: "#996d6d6e", fg: "#ffffffff", text: 14 },
            { c: accent, fill: Theme.slot(7), fg: "#ff0b0809", text: 17 },
        ]
        for (var i = 0; i < data.length; ++i) {
            var b = createTemporaryObject(data[i].c, test, { action: function() {} })
            compare(b.fill, Qt.color(data[i].fill), "fill " + i)
            compare(b.foreground, Qt.color(data[i].fg), "foreground " + i)
            compare(b.textSize, data[i].text, "text size " + i)
            compare(b.padH, data[i].text === 14 ? 16 : 26)
        }
        var a = createTemporaryObject(accent, test, { action: function() {} })
        compare(a.hoverFill, Theme.slot(8))
    }

    Component { id: avatar; UserAvatar { name: "Ada"; size: 40 } }

    function test_avatarShowsPresetPhotoOrInitials() {
        var data = [
            { avatar: "preset:rocket", shows: "avatar-preset-rocket" },
            { avatar: "preset:ROCKET", shows: "avatar-initials" },
            { avatar: "preset:", shows: "avatar-initials" },
            { avatar: "/art/avatars/3-ab.png", shows: "avatar-photo" },
            { avatar: "", shows: "avatar-initials" },
        ]
        for (var i = 0; i < data.length; ++i) {
            var a = createTemporaryObject(avatar, test, { avatar: data[i].avatar })
            var shown = find(a, data[i].shows)
            verify(shown !== null, data[i].avatar)
            verify(shown.visible, data[i].avatar)
        }
        var rocket = createTemporaryObject(avatar, test, { avatar: "preset:rocket" })
        compare(rocket.preset.from, Qt.color("#FF3AA0FF"))
        compare(rocket.preset.to, Qt.color("#FF1455B8"))

        // A new picture from a photo to a preset, as a pick in the settings
        // makes it, and a picture given apart from the value.
        var changing = createTemporaryObject(avatar, test, { avatar: "/art/avatars/3-ab.png" })
        changing.avatar = "preset:sun"
        verify(find(changing, "avatar-preset-sun").visible)
        var picture = createTemporaryObject(avatar, test, { picture: "http://x.example/p.png" })
        verify(find(picture, "avatar-photo").visible)
        compare(picture.photoSource, Art.source("http://x.example/p.png", 92))
    }

    function test_avatarPhotoWidth() {
        var data = [ { size: 40, width: 92 }, { size: 100, width: 342 }, { size: 300, width: 500 } ]
        for (var i = 0; i < data.length; ++i) {
            var a = createTemporaryObject(avatar, test, { avatar: "/art/u/1.png", size: data[i].size })
            compare(a.photoWidth, data[i].width)
            compare(a.photoSource, Art.source("/art/u/1.png", data[i].width))
        }
    }

    function test_initials() {
        var data = [
            { name: "", text: "?" },
            { name: "ada", text: "A" },
            { name: "\u{1F469}\u200D\u{1F680} Ada", text: "\u{1F469}\u200D\u{1F680}" },
            { name: "\u{1F1EB}\u{1F1F7} Paris", text: "\u{1F1EB}\u{1F1F7}" },
        ]
        for (var i = 0; i < data.length; ++i) {
            var a = createTemporaryObject(avatar, test, { name: data[i].name })
            compare(find(a, "initialsText").text, data[i].text, data[i].name)
        }
    }

    Component { id: progress; ThinProgress { width: 200; height: 4 } }

    function test_thinProgressHoldsItsValue() {
        var data = [ { v: 1.4, w: 200 }, { v: -0.2, w: 0 }, { v: 0.25, w: 50 } ]
        for (var i = 0; i < data.length; ++i) {
            var p = createTemporaryObject(progress, test, { value: data[i].v })
            compare(find(p, "progressFill").width, data[i].w, "value " + data[i].v)
        }
    }

    Component {
        id: tileRow
        TileRow {
            leading: Component { Rectangle { width: 24; height: 24 } }
            body: Component { Text { text: "Body" } }
            trailing: Component { Rectangle { width: 80; height: 30 } }
        }
    }

    function test_tileRowMovesTrailingUnderBelow520() {
        var r = createTemporaryObject(tileRow, test, { width: 519 })
        var tail = find(r, "tileRowTrailing")
        verify(r.stacked)
        compare(tail.x, 40)
        verify(tail.y >= 24 + 10)
        r.width = 520
        verify(!r.stacked)
        compare(tail.x, 520 - 80)
    }

    Component { id: genres; GenreLine { fontSize: 14 } }

    function test_genreLineShowsTheFirstOnes() {
        var g = createTemporaryObject(genres, test, { genres: ["Drama", "Crime", "War"], maxCount: 2 })
        compare(g.plain, "Drama  \u2022  Crime")
        verify(g.visible)
        var none = createTemporaryObject(genres, test, { genres: [] })
        verify(!none.visible)
        compare(none.width, 0)
    }

    Component {
        id: everything
        Column {
            CircleIconButton { icon: "play_arrow"; tooltip: "Play"; filled: true }
            CircleIconButton { icon: "add"; tooltip: "Add" }
            HoverScale { zoom: 1.1; Rectangle { width: 40; height: 40 } }
            Shimmer { width: 120; height: 16; radius: 4 }
            EmptyState { title: "Nothing here"; message: "Add a title to see it here." }
            SectionTitle { title: "Continue watching" }
            OutlineBadge { text: "PG-13" }
            MetaLine { titleCard: null }
            Wordmark { markHeight: 32 }
            OmblaMark { markHeight: 28 }
            ArtView { width: 92; height: 138; path: ""; label: "The Long Night"; showLabel: true }
        }
    }

    function test_everyControlBuilds() {
        var all = createTemporaryObject(everything, test)
        verify(all !== null)
        compare(all.children[9].width, 44, "the mark is 44/28 of its height wide")
        compare(all.children[8].Accessible.name, "Ombla")
    }

    Component { id: art; ArtView { width: 92; height: 138 } }

    function test_artViewWithoutPictureKeepsItsPlaceholder() {
        // No cache in this process: the load fails and the placeholder stays.
        var v = createTemporaryObject(art, test, { path: "/art/none.jpg", artWidth: Art.bucket(100) })
        compare(v.artWidth, 185)
        tryCompare(v, "failed", true)
        verify(!v.loaded)
        var a = createTemporaryObject(art, test, { label: "Same label", path: "/art/a.jpg" })
        var b = createTemporaryObject(art, test, { label: "Same label", path: "/art/b.jpg" })
        compare(Art.placeholderSeed(a.seed, a.label, a.path), Art.placeholderSeed(b.seed, b.label, b.path))
        compare(Art.placeholderSeed(3, "x", ""), 3)

        // A replaced picture is held under its successor while that loads.
        var held = createTemporaryObject(art, test, { path: "/art/first.jpg" })
        held._lastReady = "image://artplaceholder/1"
        held.path = "/art/second.jpg"
        verify(held._previous !== null, "the previous picture is made")
        verify(held._previous.z < find(held, "artPicture").z, "and drawn under the new one")

        // The same empty answer leaves an avatar with its initials.
        var face = createTemporaryObject(avatar, test, { avatar: "/art/avatars/none.png" })
        var photo = find(face, "avatarPhoto")
        tryVerify(function() { return photo.status !== Image.Loading && photo.status !== Image.Null })
        verify(!find(face, "avatarPhotoMask").visible, "no photo is drawn")
        verify(find(face, "avatar-photo").visible)
    }
}
