import QtQuick
import QtQuick.Controls
import Ombla

// One navigator of the router: a page stack that follows a list of entries
// by identity. Entries that keep their identity keep their screen (it gets
// the new arguments); the first entry that differs and everything above it
// are built anew.
StackView {
    id: nav
    // Router entries ({uid, shell, pages}) for the root navigator, pages
    // ({uid, screen, args, ...}) for a shell's own navigator.
    property var entries: []
    property var router: null
    // Builds root entries that are shells; pages use PageHost.
    property Component shellComponent: null

    onEntriesChanged: sync()
    Component.onCompleted: sync()

    function topPage(entry) {
        return entry.pages ? entry.pages[entry.pages.length - 1] : entry
    }

    // A top-level root entry is shown as its one page.
    function itemEntry(entry) {
        return (entry.pages && entry.shell === "") ? entry.pages[0] : entry
    }

    function componentFor(entry) {
        return (entry.pages && entry.shell !== "") ? shellComponent : pageHost
    }

    function sync() {
        var list = entries || []
        var n = 0
        while (n < depth && n < list.length) {
            var item = get(n, StackView.ForceLoad)
            if (!item || item.entry.uid !== list[n].uid)
                break
            ++n
        }
        for (var i = 0; i < n; ++i)
            get(i, StackView.ForceLoad).entry = itemEntry(list[i])
        if (n === depth && n === list.length)
            return
        var first = depth === 0
        if (n === list.length) {
            var leaving = topPage(get(depth - 1, StackView.ForceLoad).entry)
            pop(get(n - 1, StackView.ForceLoad), leaving.instant ? StackView.Immediate : StackView.PopTransition)
            return
        }
        var replacing = n < depth
        for (var k = n; k < list.length; ++k) {
            var last = k === list.length - 1
            var animate = last && !first && !topPage(list[k]).instant
            var props = { entry: itemEntry(list[k]), router: nav.router }
            if (replacing) {
                replace(get(n, StackView.ForceLoad), componentFor(list[k]), props,
                        animate ? StackView.ReplaceTransition : StackView.Immediate)
                replacing = false
            } else {
                push(componentFor(list[k]), props, animate ? StackView.PushTransition : StackView.Immediate)
            }
        }
    }

    Component {
        id: pageHost
        PageHost {}
    }

    // Fade pages: in with an ease-out curve over 220 ms, out over 300 ms;
    // the page below stays drawn while the new one fades in over it.
    pushEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    pushExit: Transition {
        PauseAnimation { duration: 220 }
    }
    popEnter: Transition {}
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.InCubic }
    }
    replaceEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.InCubic }
    }
}
