import QtQuick
import Ombla

// The signed-in user's profile: the header, the streak line and the links
// to the user's places; nothing while nobody is signed in. The profile
// page shows it large, the phone's own page small.
Column {
    id: body
    property bool large: true
    property var router: null
    // The window's width decides the phone layout.
    property real windowWidth: width

    readonly property alias profileState: facts
    objectName: "profile-body"
    visible: facts.signedIn
    spacing: 0

    ProfileState {
        id: facts
        phoneLayout: ShellRules.phoneLayout(body.windowWidth)
    }

    function goTo(location) {
        if (router)
            router.go(location)
    }
    function openOnTop(location) {
        if (router)
            router.push(location)
    }
    // The rules' rows with their actions.
    function rowsOf(extras) {
        return extras.map(function(r) {
            return {
                icon: r.icon, title: r.title, id: r.id, count: r.count,
                action: function() { if (r.onTop) body.openOnTop(r.route); else body.goTo(r.route) }
            }
        })
    }

    ProfileHeader {
        width: body.width
        visible: facts.signedIn
        large: body.large
        profile: facts
        goTo: body.goTo
    }
    Item { width: 1; height: body.large ? 28 : 20; visible: facts.signedIn }
    ProfileStreak {
        width: body.width
        profile: facts
    }
    ProfileGroup {
        objectName: "profile-extras"
        width: body.width
        rows: facts.signedIn ? body.rowsOf(facts.extras) : []
    }
}
