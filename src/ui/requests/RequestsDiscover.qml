import QtQuick
import QtQuick.Controls
import Ombla

// The "Find something" tab: the kind filter, the search field and what the
// search gave.
Column {
    id: discover
    property var ctl: null
    readonly property bool busy: ctl !== null && ctl.busy
    readonly property string error: ctl !== null ? ctl.error : ""
    readonly property var results: ctl !== null ? ctl.results : undefined
    property var list: undefined
    property bool shown: false
    property bool narrow: false
    signal openAsked(var result)
    spacing: 26
    onShownChanged: if (shown) field.forceActiveFocus()
    Component.onCompleted: if (shown) field.forceActiveFocus()

    Grid {
        width: parent.width
        columns: discover.narrow ? 1 : 2
        spacing: 12
        Row {
            id: filter
            spacing: 0
            Repeater {
                model: [{label: "All", kind: "", icon: ""}, {label: "Movies", kind: "movie", icon: "local_movies"},
                        {label: "TV shows", kind: "show", icon: "live_tv"}]
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "kind-" + (modelData.kind || "all")
                    readonly property bool chosen: discover.ctl !== null && discover.ctl.kind === modelData.kind
                    width: kindRow.implicitWidth + 28
                    height: 44
                    radius: 6
                    color: chosen ? "white" : (kindMouse.containsMouse ? "#FF3A3335" : "#FF241F21")
                    border.color: "#FF5A5254"
                    Row {
                        id: kindRow
                        anchors.centerIn: parent
                        spacing: 6
                        KitIcon { visible: modelData.icon !== ""; name: modelData.icon; size: 18; color: chosen ? "black" : "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: modelData.label; color: chosen ? "black" : "white"; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                    }
                    MouseArea {
                        id: kindMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: discover.ctl.chooseKind(modelData.kind)
                    }
                }
            }
        }
        Rectangle {
            width: discover.narrow ? discover.width : discover.width - filter.width - 12
            height: 44
            radius: 8
            color: "#FF241F21"
            border.color: field.activeFocus ? "#FF857B77" : "#FF3A3335"
            KitIcon { id: lens; x: 12; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 20; color: "#FFB8AFAA" }
            TextField {
                id: field
                objectName: "requests-search"
                anchors.left: lens.right
                anchors.right: trailing.left
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: "Search for a movie or TV show…"
                placeholderTextColor: "#FF857B77"
                color: "white"
                background: null
                onTextEdited: discover.ctl.onChanged(text)
                onAccepted: discover.ctl.search(text)
            }
            Item {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 32; height: 32
                BusyIndicator {
                    objectName: "requests-busy"
                    anchors.fill: parent
                    visible: discover.busy
                    running: visible
                }
                KitIconButton {
                    objectName: "requests-clear"
                    anchors.fill: parent
                    visible: !!(!discover.busy && field.text !== "")
                    icon: "close"
                    tooltip: "Clear"
                    action: function() { field.text = ""; discover.ctl.search("") }
                }
            }
        }
    }

    Text {
        objectName: "requests-search-error"
        visible: discover.error !== ""
        width: parent.width
        text: discover.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFFFA3A3"
        font.pixelSize: 15
    }
    EmptyState {
        objectName: "requests-search-start"
        visible: !!(discover.error === "" && discover.results === undefined)
        width: parent.width
        icon: "movie_filter"
        title: "What would you like to watch?"
        message: "Search for any movie or show. If it isn't in Ombla yet, ask for it here and we'll let you know when it's ready."
    }
    EmptyState {
        objectName: "requests-no-results"
        visible: !!(discover.error === "" && discover.results !== undefined && discover.results.length === 0)
        width: parent.width
        icon: "search_off"
        title: "No results"
        message: "Try another spelling, or the original title?"
    }
    Grid {
        id: grid
        objectName: "requests-results"
        visible: !!(discover.error === "" && discover.results !== undefined && discover.results.length > 0)
        width: parent.width
        columns: RequestRules.columns(width)
        columnSpacing: 16
        rowSpacing: 24
        readonly property real cardWidth: RequestRules.cardWidth(width)
        Repeater {
            model: grid.visible ? discover.results : []
            TmdbPosterCard {
                required property var modelData
                objectName: "tmdb-" + modelData.kind + "-" + modelData.tmdbId
                result: modelData
                cardWidth: grid.cardWidth
                match: RequestRules.match(discover.list, modelData)
                tap: function(result) { discover.openAsked(result) }
            }
        }
    }
}
