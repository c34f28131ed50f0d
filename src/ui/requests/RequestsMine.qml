import QtQuick
import Ombla

// The "My Requests" tab: placeholders while the list first loads, its
// failure, the empty list, or one tile per request in the server's order.
Column {
    id: mine
    property var requests: null
    readonly property bool hasValue: requests !== null && requests.hasValue
    readonly property string error: requests !== null ? requests.error : ""
    readonly property var list: hasValue ? requests.value : []
    property var router: null
    property bool wide: true
    property int downloadsRevision: 0
    signal findAsked()
    signal retryAsked()
    signal cancelAsked(var request)
    signal downloadAsked(var request)
    spacing: 12

    Repeater {
        model: !mine.hasValue && mine.error === "" ? 2 : 0
        Shimmer { width: mine.width; height: 150; radius: 8 }
    }
    EmptyState {
        objectName: "requests-failed"
        visible: !!(!mine.hasValue && mine.error !== "")
        width: parent.width
        icon: "wifi_off"
        title: "Couldn't load your requests"
        message: "We'll try again in a moment."
        action: Component {
            SecondaryButton { label: "Try again"; icon: "refresh"; action: function() { mine.retryAsked() } }
        }
    }
    EmptyState {
        objectName: "requests-empty"
        visible: !!(mine.hasValue && mine.list.length === 0)
        width: parent.width
        icon: "inbox"
        title: "No requests yet"
        message: "Ask for a movie or show and it'll show up here, with its progress."
        action: Component {
            PrimaryButton {
                objectName: "requests-find"
                label: "Find something"
                icon: "search"
                action: function() { mine.findAsked() }
            }
        }
    }
    Repeater {
        model: mine.list
        RequestTile {
            required property var modelData
            width: mine.width
            request: modelData
            router: mine.router
            wide: mine.wide
            downloadsRevision: mine.downloadsRevision
            onCancelAsked: function(request) { mine.cancelAsked(request) }
            onDownloadAsked: function(request) { mine.downloadAsked(request) }
        }
    }
}
