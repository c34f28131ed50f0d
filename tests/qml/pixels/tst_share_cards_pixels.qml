import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The share pictures as the share dialog takes them on a real window: their
// size, the QR code read back, the bitmap beside the PNG, and the dialog's
// save and copy with what they leave on disk and on the X clipboard.
Item {
    id: root
    width: 1000
    height: 800

    Component {
        id: inviteCard
        InviteShareCard {
            link: "http://127.0.0.1:8080/join/ABCD2345"
            code: "ABCD2345"
            inviter: "Olive"
            server: "Casa Olive"
        }
    }
    Component {
        id: bareInvite
        InviteShareCard { link: "ABCD2345"; code: "ABCD2345" }
    }
    Component {
        id: nightCard
        SessionShareCard {
            title: "The Grand Budapest Hotel"
            people: ["Ana", "Ben"]
            lengthSeconds: 99 * 60
            year: 2014
            date: new Date(2024, 2, 7)
        }
    }

    Component {
        id: stubCard
        TicketStubCard {}
    }

    TestCase {
        id: tc
        name: "ShareCardsPixels"
        when: windowShown

        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = find(kids[i], name)
                if (f)
                    return f
            }
            return null
        }
        function overlay() { return root.Overlay.overlay }
        function inspect(item) {
            var got = null
            ShareTestHooks.inspect(item).then(function(r) { got = r })
            tryVerify(function() { return got !== null }, 5000, "the picture was taken")
            return got
        }
        // Opens the share dialog with a card and waits for its preview.
        function openDialog(card, title) {
            var closed = false
            ShareCards.show(root, card, "ombla-invite.png", title || "Share this invite").then(
                function() { closed = true })
            tryVerify(function() { return find(overlay(), "share-card-preview") !== null }, 5000)
            return { closed: function() { return closed } }
        }
        function status() { return find(overlay(), "share-card-status").text }
        // Clicks a button once the row around it has placed it (a row
        // moves its children only when it is polished).
        function press(name) {
            var b = find(overlay(), name)
            verify(b, name)
            tryVerify(function() {
                for (var p = b; p; p = p.parent)
                    if (isPolishScheduled(p))
                        return false
                return true
            }, 5000, "laid out")
            mouseClick(b)
        }
        // Presses a button of the dialog and waits until its step is over.
        function run(name) {
            press(name)
            verify(!find(overlay(), name).active, "busy while it runs")
            tryVerify(function() { return find(overlay(), name).active }, 5000, name + " is over")
        }
        function cleanup() {
            var close = find(overlay(), "share-card-close")
            if (close)
                mouseClick(close)
            tryVerify(function() { return find(overlay(), "share-card-preview") === null })
            ShareTestHooks.reset()
        }
        // The product name is drawn through its gradient, so the text
        // item itself is hidden.
        function findHidden(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = findHidden(kids[i], name)
                if (f)
                    return f
            }
            return null
        }

        function test_pictures_are_1200_by_675() {
            var invite = createTemporaryObject(inviteCard, root)
            var shot = inspect(invite)
            compare([shot.width, shot.height], [1200, 675])
            compare(shot.qr, "http://127.0.0.1:8080/join/ABCD2345", "the QR code read back")
            compare(shot.ecLevel, "L")
            compare(shot.dibLength, 40 + 3240000)
            compare(shot.dibHeight, 675)
            compare(shot.firstPixel, shot.bottomLeft, "the bitmap starts at the bottom-left pixel")
            compare(shot.bottomLeft[3], 255, "opaque")

            var night = createTemporaryObject(nightCard, root)
            var nightShot = inspect(night)
            compare([nightShot.width, nightShot.height], [1200, 675])
            compare(find(night, "session-card-headline").text, "Movie night with Ana and Ben")
            compare(find(night, "session-card-title").font.pixelSize, 38, "24 characters")
            verify(!find(night, "session-card-poster"), "no poster bytes, no poster")

            // A ticket stub framed for sharing, as the scrapbook opens it.
            var stub = createTemporaryObject(stubCard, root, {keepsake: ShareTestHooks.keepsake({
                id: "1", title: {id: 1, name: "Heat"}, started_at: "2025-03-08T20:15:00Z",
                theme: "velvet", people: [{id: 1, display_name: "Ana"}]}), number: 7})
            var stubShot = inspect(stub)
            compare([stubShot.width, stubShot.height], [1200, 675])
            compare(find(stub, "stub-number").text, "007")
            compare(find(stub, "stub-theme-pill").children[0].text, "Velvet theater")
        }

        function test_invite_texts() {
            var named = createTemporaryObject(inviteCard, root)
            compare(find(named, "invite-card-headline").text, "Olive invited you")
            compare(find(named, "invite-card-lead").text, "to their ")
            compare(find(named, "invite-card-line").text, "Join Casa Olive and watch together, in sync.")
            var bare = createTemporaryObject(bareInvite, root)
            compare(find(bare, "invite-card-headline").text, "You're invited")
            compare(find(bare, "invite-card-lead").text, "to a ")
            compare(findHidden(bare, "invite-card-product").text, "Ombla")
            compare(find(bare, "invite-card-line").text, "Movies and shows with your people, in sync.")
            compare(inspect(bare).qr, "ABCD2345", "a code alone is what the QR code carries")
        }

        function test_save_cancelled_written_replaced_and_failing() {
            var d = openDialog(inviteCard)
            compare(find(overlay(), "share-card-title").text, "Share this invite")
            compare(status(), "The picture stays on this computer until you share it yourself.")
            var dir = ShareTestHooks.folder()

            ShareTestHooks.answerSave("")
            run("share-card-save")
            compare(status(), "The picture stays on this computer until you share it yourself.")

            var fresh = dir + "/fresh.png"
            ShareTestHooks.answerSave(fresh)
            run("share-card-save")
            compare(status(), "Saved")
            compare(ShareTestHooks.file(fresh).png, true)

            // A file the user chose to replace is replaced, not kept.
            var old = dir + "/old.png"
            ShareTestHooks.writeFile(old, "an older picture")
            ShareTestHooks.answerSave(old)
            run("share-card-save")
            compare(status(), "Saved")
            compare(ShareTestHooks.file(old).png, true, "the older file was replaced")

            // A "folder" that is a file: the write fails, and says so.
            ShareTestHooks.writeFile(dir + "/blocker", "a file, not a folder")
            ShareTestHooks.answerSave(dir + "/blocker/x.png")
            run("share-card-save")
            compare(status(), "Couldn't save it")
            compare(ShareTestHooks.file(dir + "/blocker/x.png").size, -1)

            // The dialog wrote the picture itself: the file keeps what it wrote.
            var written = dir + "/written.png"
            ShareTestHooks.answerSave(written, true)
            run("share-card-save")
            compare(status(), "Saved")
            compare(ShareTestHooks.file(written).md5, ShareTestHooks.dialogWrote())

            press("share-card-close")
            tryVerify(d.closed, 5000, "show() answers once the dialog has closed")
        }

        function test_copy_puts_the_picture_on_the_clipboard() {
            ShareTestHooks.clearClipboard()
            openDialog(nightCard, "Share your movie night")
            run("share-card-copy")
            compare(status(), "Copied")
            var clip = ShareTestHooks.clipboard()
            verify(clip.png, "image/png on the clipboard")
            compare([clip.width, clip.height], [1200, 675])

            ShareTestHooks.refuseCopies()
            run("share-card-copy")
            compare(status(), "Couldn't copy it. Save it instead.")
        }
    }
}
