import QtQuick
import QtQuick.Controls
import Ombla

// The "You" page of the phone layout: the profile in its compact form and
// the ways to the pages the tab bar does not carry.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "MeScreen"
    readonly property Flickable pageFlickable: scroller

    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: remote; entry: "remoteSupportedProvider" }
    EntryWatch { id: caps; entry: "permissionsProvider" }
    readonly property bool admin: caps.hasValue && caps.value.admin === true
    readonly property var groups: PhoneRules.meGroups(remote.hasValue && remote.value === true, admin)

    function act(row) {
        if (row.route === "") {
            if (auth.holder)
                auth.holder.signOut()
        } else if (!screen.router) {
            return
        } else if (row.onTop) {
            screen.router.push(row.route)
        } else {
            screen.router.go(row.route)
        }
    }

    Flickable {
        id: scroller
        objectName: "me-screen"
        anchors.fill: parent
        contentHeight: column.height + 76 + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 16
            y: 76
            width: screen.width - 32
            ProfileBody {
                width: parent.width
                large: false
                router: screen.router
                windowWidth: screen.width
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: screen.groups
                delegate: ProfileGroup {
                    width: column.width
                    rows: modelData.map(function(r) {
                        return { icon: r.icon, title: r.title, id: "me-" + r.title,
                                 action: function() { screen.act(r) } }
                    })
                }
            }
        }
    }
}
