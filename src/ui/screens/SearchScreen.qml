import QtQuick
import QtQuick.Controls
import Ombla

// The titles that match the query of the location, as a poster grid. The
// query is trimmed once here, so a padded query and the bare one share one
// registry entry; an empty one asks nothing and shows the prompt.
Item {
    id: screen
    objectName: "SearchScreen"
    property var route: ({})
    property var router: null
    // The top bar takes its backdrop once the results are scrolled.
    readonly property Flickable pageFlickable: body.item && body.item.contentY !== undefined ? body.item : null
    property string q: ""

    readonly property string query: ShellRules.searchQuery(q)
    readonly property bool phone: ShellRules.phoneLayout(width)
    readonly property real gutter: Theme.pageGutter(width)

    PhoneSearchField {
        id: phoneField
        visible: screen.phone
        enabled: screen.phone
        x: 16
        y: 72
        width: screen.width - 32
        startText: screen.q
        onGo: function(location) {
            if (screen.router)
                screen.router.go(location)
        }
    }

    Loader {
        id: body
        objectName: "search-body"
        x: 0
        y: screen.phone ? phoneField.y + phoneField.height + 4 : 0
        width: screen.width
        height: screen.height - y
        sourceComponent: screen.query === "" ? prompt : results
    }

    Component {
        id: prompt
        EmptyState {
            objectName: "search-prompt"
            icon: "search"
            title: "Find something to watch"
            message: "Search by title, actor or year."
        }
    }

    Component {
        id: results
        SearchResults {
            query: screen.query
            space: screen.phone ? 12 : 96
            gutter: screen.gutter
        }
    }
}
