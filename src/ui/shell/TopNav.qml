import QtQuick
import Ombla

// The bar over every desktop page: the mark, the links with their counts,
// the search box and the account end.
Rectangle {
    id: bar
    property string location: "/"
    property bool scrolled: false
    property var initialQuery: undefined
    property int downloadCount: 0
    property int requestCount: 0
    property real windowWidth: width
    // Every navigation from the bar replaces the location, except the
    // account menu's pages that open on top of the current one.
    signal go(string location)
    signal openOnTop(string location)

    readonly property bool compact: ShellRules.compactBar(windowWidth)
    readonly property var links: ShellRules.navLinks(location, downloadCount, requestCount)
    readonly property alias searchBox: search
    readonly property alias linkRow: linkRepeater
    readonly property alias accountMenu: account

    height: 68
    color: scrolled ? Theme.background : "transparent"
    Behavior on color { ColorAnimation { duration: 350 } }
    gradient: scrolled ? null : shade
    Gradient {
        id: shade
        GradientStop { position: 0.0; color: "#B3000000" }
        GradientStop { position: 1.0; color: "#00000000" }
    }

    Row {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.pageGutter(bar.windowWidth)
        anchors.rightMargin: Theme.pageGutter(bar.windowWidth)
        spacing: 0

        Wordmark {
            id: mark
            objectName: "wordmark"
            markHeight: bar.compact ? 30 : 34
            anchors.verticalCenter: parent.verticalCenter
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.go("/")
            }
        }
        Item { objectName: "markGap"; width: bar.compact ? 20 : 40; height: 1 }
        Flickable {
            id: linkScroll
            width: Math.max(0, content.width - mark.width - (bar.compact ? 20 : 40) - 24
                            - search.width - trailing.width)
            height: parent.height
            contentWidth: links.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: links
                spacing: bar.compact ? 16 : 22
                height: parent.height
                Repeater {
                    id: linkRepeater
                    model: bar.links
                    NavLink {
                        objectName: "link-" + modelData.route
                        label: modelData.label
                        active: modelData.active
                        count: modelData.count
                        compact: bar.compact
                        anchors.verticalCenter: parent.verticalCenter
                        onTapped: bar.go(modelData.route)
                    }
                }
            }
        }
        Item { width: 12; height: 1 }
        SearchBox {
            id: search
            objectName: "searchBox"
            initialQuery: bar.initialQuery
            windowWidth: bar.windowWidth
            anchors.verticalCenter: parent.verticalCenter
            onGo: function(location) { bar.go(location) }
        }
        Item { width: 12; height: 1 }
        Row {
            id: trailing
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            OnTripPill {}
            UpdatePill {}
            ProfileMenu {
                id: account
                objectName: "profile-menu"
                anchors.verticalCenter: parent.verticalCenter
                onGo: function(location) { bar.go(location) }
                onOpenOnTop: function(location) { bar.openOnTop(location) }
            }
        }
    }
}
