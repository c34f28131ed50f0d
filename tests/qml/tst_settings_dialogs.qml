import QtQuick
import QtTest
import Ombla
import OmblaTest

// The account dialog while its save runs, and the settings views drawn
// from the app's registry.
TestCase {
    id: testCase
    name: "SettingsDialogs"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        AccountDialog {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: settingsComponent
        SettingsScreen { width: 900; height: 700 }
    }
    Component {
        id: nudgeComponent
        HostNudgeCard { width: 860 }
    }
    EntryWatch { id: growth; entry: "growthProvider" }
    Component {
        id: diagnosticsComponent
        DiagnosticsScreen { width: 900; height: 700 }
    }

    function openDialog(kind) {
        var dialog = createTemporaryObject(dialogComponent, testCase, { kind: kind })
        var answered = createTemporaryObject(spyComponent, testCase,
                                             { target: dialog, signalName: "answered" })
        SettingsTestHooks.holdChanges(dialog.form)
        dialog.open()
        tryVerify(function() { return dialog.opened })
        return { dialog: dialog, answered: answered }
    }

    function button(dialog, key) {
        var b = findChild(dialog.contentItem, key)
        verify(b !== null, key)
        return b
    }

    function startSave(d) {
        d.dialog.form.value = "correct horse"
        d.dialog.form.currentPassword = "old"
        mouseClick(button(d.dialog, "account-save"))
        verify(d.dialog.form.busy, "the save runs")
    }

    function test_nothingClosesTheDialogWhileItSaves() {
        var d = openDialog("password")
        startSave(d)
        keyClick(Qt.Key_Escape)
        mouseClick(testCase, 5, 5)
        mouseClick(button(d.dialog, "account-cancel"))
        mouseClick(button(d.dialog, "account-save"))
        wait(50)
        verify(d.dialog.opened, "still open while the save runs")
        compare(d.answered.count, 0)

        // The server made the change: the dialog closes and says so.
        SettingsTestHooks.release("")
        tryVerify(function() { return !d.dialog.opened })
        compare(d.answered.count, 1)
        compare(d.answered.signalArguments[0][0], true)
    }

    function test_aRefusedSaveStaysOpenThenClosesWithFalse() {
        var d = openDialog("email")
        startSave(d)
        SettingsTestHooks.release("That password isn't right. Please try again.")
        tryVerify(function() { return !d.dialog.form.busy })
        var error = findChild(d.dialog.contentItem, "account-error")
        verify(error.visible)
        compare(error.text, "That password isn't right. Please try again.")
        verify(d.dialog.opened)
        // Idle again: Escape closes, and that is no change.
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !d.dialog.opened })
        compare(d.answered.count, 1)
        compare(d.answered.signalArguments[0][0], false)
    }

    function test_clickingOutsideAnIdleDialogAnswersFalse() {
        var d = openDialog("password")
        mouseClick(testCase, 5, 5)
        tryVerify(function() { return !d.dialog.opened })
        compare(d.answered.signalArguments[0][0], false)
    }

    function test_emptyCurrentPasswordIsRefusedInTheDialog() {
        var d = openDialog("password")
        d.dialog.form.value = "correct horse"
        mouseClick(button(d.dialog, "account-save"))
        verify(!d.dialog.form.busy)
        compare(findChild(d.dialog.contentItem, "account-error").text,
                "Enter your current password.")
    }

    function test_settingsPageShowsTheSignedOutSections() {
        // The test registry holds a token but no user record yet.
        var page = createTemporaryObject(settingsComponent, testCase)
        verify(page !== null)
        verify(findChild(page, "settings-section-help") !== null)
        verify(findChild(page, "settings-section-about") !== null)
        compare(findChild(page, "settings-section-account"), null)
        verify(findChild(page, "open-diagnostics") !== null)
        verify(findChild(page, "start-in-tv-switch") !== null)
    }

    function test_diagnosticsPageListsTheLog() {
        var page = createTemporaryObject(diagnosticsComponent, testCase)
        verify(page !== null)
        verify(findChild(page, "diag-send") !== null)
        verify(findChild(page, "diag-level-all") !== null)
    }

    function test_hostCardCountsItsShowingAndCloses() {
        // A member of the test registry with three good evenings behind them.
        var card = createTemporaryObject(nudgeComponent, testCase)
        verify(!card.visible)
        for (var i = 0; i < 3; ++i)
            growth.holder.sessionFinished()
        tryVerify(function() { return card.visible })
        tryVerify(function() { return growth.value.nudgeShown === 1 })
        // Shown again in the same run without a second count.
        var again = createTemporaryObject(nudgeComponent, testCase)
        verify(again.visible)
        wait(50)
        compare(growth.value.nudgeShown, 1)
        mouseClick(findChild(card, "host-nudge-close"))
        tryVerify(function() { return !card.visible && !again.visible })
        compare(growth.value.nudgeDismissed, false)
    }
}
