import QtQuick
import QtTest
import Ombla

// The sign-in state and the feature flags as views read them.
TestCase {
    name: "AuthEntries"

    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: flags; entry: "featureFlagsProvider" }
    EntryWatch { id: notice; entry: "signInStorageNoticeProvider" }

    // The view tests start signed in, with no user fetched yet.
    function test_stateAndActions() {
        verify(auth.hasValue)
        compare(auth.value.signedIn, true)
        compare(auth.value.busy, false)
        compare(auth.value.user, undefined)
        compare(auth.value.notice, undefined)
        compare(auth.value.token, undefined, "the token is not offered to views")
        compare(typeof auth.holder.signIn, "function")
        compare(typeof auth.holder.signOut, "function")
    }

    function test_flagsAllOnWithoutAUser() {
        verify(flags.value.soundboard)
        verify(flags.value.seats)
        verify(flags.value.guessYear)
        verify(flags.value.predictions)
    }

    function test_storageNoticeEmptyAndClearable() {
        compare(notice.value, undefined)
        notice.holder.clear()
        compare(notice.value, undefined)
    }
}
