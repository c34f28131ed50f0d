import QtQuick
import QtTest
import Ombla
import OmblaTest

// The settings' Looks section on a fresh account: the classic theme, the
// amber accent and the classic icon chosen; a choice saves the look at once
// and every theme's miniature follows the accent in force.
TestCase {
    id: tc
    name: "LooksSettings"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Component {
        id: sectionComponent
        LooksSettings { width: 860 }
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
    function pills(root, out) {
        if (!root)
            return out
        if (root.objectName === "look-theme-pill")
            out.push(String(root.color))
        var kids = root.children || []
        for (var i = 0; i < kids.length; ++i)
            pills(kids[i], out)
        return out
    }
    function cleanup() {
        RecapTestHooks.stop()
    }

    function test_aFreshAccountAndChoices() {
        RecapTestHooks.start({}, "olive", [], 0)
        var s = createTemporaryObject(sectionComponent, tc)
        tryVerify(function() { return s.look !== null })
        tryVerify(function() { return find(s, "look-icon-matinee") !== null })
        verify(find(s, "look-theme-classic").selected)
        verify(find(s, "look-accent-amber").selected)
        verify(find(find(s, "look-accent-amber"), "look-accent-check").visible)
        verify(!find(find(s, "look-accent-sky"), "look-accent-check").visible)
        verify(find(s, "look-icon-classic").selected)
        compare(find(s, "look-theme-velvet").Accessible.name, "Velvet theme")
        compare(find(s, "look-accent-rose").Accessible.name, "Rose accent")
        compare(find(s, "look-icon-matinee").Accessible.name, "Matinee icon")

        var amber = pills(s, [])
        compare(amber.length, 4)
        mouseClick(find(s, "look-theme-velvet"))
        tryVerify(function() { return s.look.theme === "velvet" })
        verify(find(s, "look-theme-velvet").selected && !find(s, "look-theme-classic").selected)
        mouseClick(find(s, "look-accent-sky"))
        tryVerify(function() { return s.look.accent === "sky" })
        var sky = pills(s, [])
        verify(sky[0] !== amber[0], "the pills take the new accent")
        compare(sky[0], sky[3])
        mouseClick(find(s, "look-icon-matinee"))
        tryVerify(function() { return s.look.icon === "matinee" })
        compare(s.look.theme, "velvet", "one choice leaves the others")
    }
}
