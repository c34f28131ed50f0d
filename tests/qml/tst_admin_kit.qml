import QtQuick
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: tc
    name: "AdminKit"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component { id: confirmComponent; ConfirmAction {} }
    Component { id: chipComponent; RoleChip {} }
    Component { id: nameComponent; NameWithLabel { width: 400 } }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findByName(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item)
            return findByName(item.contentItem, name)
        return null
    }

    function cleanup() { AdminTestHooks.resetLook() }

    function ask(dialog) {
        var result = { calls: 0, value: null }
        dialog.ask("Remove", "Remove Ada from the server?", "Remove Ada", true,
                   function(ok) { result.calls += 1; result.value = ok })
        tryVerify(function() { return dialog.opened }, 2000)
        return result
    }

    function test_confirm_data() {
        return [
            { tag: "the action button", how: "action", expected: true },
            { tag: "Cancel", how: "cancel", expected: false },
            { tag: "Escape", how: "escape", expected: false },
            { tag: "a tap outside", how: "outside", expected: false },
        ]
    }
    function test_confirm(data) {
        var dialog = createTemporaryObject(confirmComponent, tc)
        var result = ask(dialog)
        if (data.how === "action")
            mouseClick(findByName(dialog.contentItem, "confirm-action"))
        else if (data.how === "cancel")
            mouseClick(findByName(dialog.contentItem, "confirm-cancel"))
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(tc, 5, 5)
        tryVerify(function() { return result.calls === 1 }, 2000)
        compare(result.value, data.expected)
        verify(!dialog.visible)
    }

    function test_confirm_colours() {
        var dialog = createTemporaryObject(confirmComponent, tc)
        ask(dialog)
        var button = findByName(dialog.contentItem, "confirm-action")
        compare(button.fill, "#ff5a5f")
        compare(button.foreground, "#0b0809")
        dialog.close()
        dialog.ask("Save", "Keep it?", "Save", false, function() {})
        compare(button.fill, "#ffffff")
        compare(button.foreground, "#000000")
        dialog.close()
    }

    function test_role_chip_follows_the_accent() {
        var admin = createTemporaryObject(chipComponent, tc, { role: "admin" })
        var owner = createTemporaryObject(chipComponent, tc, { role: "owner", y: 40 })
        compare(admin.objectName, "role-admin")
        AdminTestHooks.setAccent("#FF00FF00")
        // Copies as text: a colour held in a var follows its property.
        var fill = admin.color.toString(), border = admin.border.color.toString()
        var ownerFill = owner.color.toString(), width = admin.width
        AdminTestHooks.setAccent("#FF0000FF")
        verify(admin.color.toString() !== fill)
        verify(admin.border.color.toString() !== border)
        fuzzyCompare(admin.color.b, 1.0, 0.01)
        fuzzyCompare(admin.color.a, 0.18, 0.01)
        fuzzyCompare(admin.border.color.a, 0.6, 0.01)
        compare(admin.width, width)
        compare(owner.color.toString(), ownerFill, "the owner's gold stays")
    }

    function test_name_with_label_data() {
        return [
            { tag: "display name and label", username: "ada", display: "Ada L.", label: "Aunt",
              name: "Ada L.", shown: "Aunt" },
            { tag: "no display name", username: "ada", display: "", label: "Aunt",
              name: "ada", shown: "Aunt" },
            { tag: "empty label", username: "ada", display: "Ada", label: "",
              name: "Ada", shown: "" },
            { tag: "markup stays text", username: "x", display: "<b>Bo</b>", label: undefined,
              name: "<b>Bo</b>", shown: "" },
        ]
    }
    function test_name_with_label(data) {
        var line = createTemporaryObject(nameComponent, tc,
            { user: AdminTestHooks.user(data.username, data.display, data.label) })
        var name = findByName(line, "name-with-label-name")
        var label = findByName(line, "name-with-label-label")
        compare(name.text, data.name)
        compare(name.textFormat, Text.PlainText)
        compare(label.visible, data.shown !== "")
        if (data.shown !== "")
            compare(label.text, data.shown)
    }
}
