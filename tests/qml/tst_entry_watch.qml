import QtQuick
import QtTest
import Ombla

TestCase {
    name: "EntryWatch"

    EntryWatch { id: label; entry: "qmlTestLabelProvider" }
    EntryWatch { id: counter; entry: "qmlTestCounterFamily"; arg: 1 }
    EntryWatch { id: missing; entry: "noSuchProvider" }
    EntryWatch { id: idle; entry: "qmlTestCounterFamily"; arg: 7; active: false }
    EntryWatch { id: idleMissing; entry: "noSuchProvider"; active: false }
    EntryWatch { id: unnamed; entry: "" }

    function test_followsRebuildAndHolderSwap() {
        compare(label.value, "count 1")
        compare(counter.value, 1)
        verify(counter.hasValue)

        // A publish rebuilds the dependent label in the queued flush.
        counter.holder.bump()
        compare(counter.value, 2)
        tryCompare(label, "value", "count 2")

        // A new argument is a new entry with its own holder.
        var first = counter.holder
        counter.arg = 2
        verify(counter.holder !== first)
        compare(counter.value, 2)
        counter.holder.bump()
        compare(counter.value, 3)
        wait(0)
        compare(label.value, "count 2", "the label follows argument 1 only")

        counter.arg = 1
        verify(counter.holder === first, "argument 1 keeps its holder")
        compare(counter.value, 2)
    }

    function test_unknownEntryReportsError() {
        verify(!missing.hasValue)
        verify(missing.error.length > 0)
    }

    // An inactive watch looks nothing up; switched on it follows its entry,
    // switched off it lets go and shows nothing again.
    function test_inactiveWatchesNothing() {
        verify(!idle.hasValue)
        compare(idle.holder, null)
        compare(idle.value, undefined)
        compare(idleMissing.error, "", "an unknown entry is not looked up while inactive")
        compare([unnamed.hasValue, unnamed.error], [false, ""], "no name watches nothing")
        unnamed.entry = "qmlTestCounterFamily"
        unnamed.arg = 7
        verify(unnamed.hasValue)
        unnamed.entry = ""
        compare([unnamed.hasValue, unnamed.error, unnamed.holder], [false, "", null])

        idle.active = true
        verify(idle.hasValue)
        compare(idle.value, 7)
        verify(idle.holder !== null)
        idle.holder.bump()
        compare(idle.value, 8)

        idle.active = false
        verify(!idle.hasValue)
        compare(idle.holder, null)
        compare(idle.value, undefined)
        compare(idle.error, "")

        idle.active = true
        verify(idle.hasValue)
        verify(idle.holder !== null)
    }
}
