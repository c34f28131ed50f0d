import QtQuick
import QtTest
import Ombla

TestCase {
    id: tc
    name: "AdminAsync"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        Item {
            id: rootItem
            property alias counter: counterWatch
            property alias view: asyncView
            property int arg: 0
            EntryWatch { id: counterWatch; entry: "qmlTestCounterFamily"; arg: rootItem.arg }
            EntryWatch { id: answerWatch; entry: "qmlTestAsyncFamily"; arg: rootItem.arg }
            AdminAsync {
                id: asyncView
                width: 600
                watch: answerWatch
                content: Text { objectName: "answer"; text: answerWatch.value; textFormat: Text.PlainText }
            }
        }
    }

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
        return null
    }

    function test_content_stays_while_reloading() {
        var root = createTemporaryObject(viewComponent, tc, { arg: 200 })
        compare(root.view.state_, "loading")
        verify(findByName(root.view, "admin-async-loading").visible)
        tryCompare(root.view, "state_", "data", 2000)
        compare(findByName(root.view, "answer").text, "value 200")
        // A reload keeps the content on screen, and so does a failed one.
        root.counter.holder.bump()
        compare(root.view.state_, "data")
        verify(!findByName(root.view, "admin-async-loading").visible)
        root.counter.holder.bump()
        tryCompare(findByName(root.view, "answer"), "text", "value 202", 2000)
    }

    function test_failure_and_try_again() {
        var root = createTemporaryObject(viewComponent, tc, { arg: 301 })
        tryCompare(root.view, "state_", "error", 2000)
        compare(findByName(root.view, "admin-async-error-text").text, "The disk is full.")
        root.counter.holder.bump()
        tryCompare(root.view, "state_", "data", 2000)
        compare(findByName(root.view, "answer").text, "value 302")
    }
}
