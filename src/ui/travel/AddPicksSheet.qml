import QtQuick
import QtQuick.Controls
import Ombla

// "Add to <trip>": search the library or take the server's suggestions,
// one pick at a time, as the member's own picks or the family's.
Popup {
    id: sheet
    objectName: "add-picks-sheet"
    property var trip: null
    // Whether new picks are family picks.
    property bool family: trip ? TripScreens.familyAtFirst(trip) : false
    // What was added from this sheet while it is open: media file ids and
    // negated title ids.
    property var added: []
    readonly property bool searching: search.results.length > 0

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.max(360, Math.min(920, (parent ? parent.width : 1000) - 64))
    height: Math.max(420, Math.min(760, (parent ? parent.height : 800) - 64))
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: {
        search.close()
        destroy()
    }

    TripPickSearch { id: search }
    TripDialogsHost { id: dialogs }
    EntryWatch { id: suggestions; entry: "tripSuggestionsProvider"; arg: sheet.trip ? sheet.trip.id : 0 }

    function isAdded(key) { return added.indexOf(key) >= 0 }
    function _add(field, id, key, source) {
        TripActions.addPick(body, sheet.trip.id, TripScreens.sheetPickBody(field, id, sheet.family, source))
            .then(function(ok) {
                if (ok && sheet.opened)
                    sheet.added = sheet.added.concat([key])
            })
    }

    contentItem: Item {
        id: body
        property var tripDialogs: dialogs
        Column {
            id: head
            width: parent.width
            spacing: 14
            Item {
                width: parent.width
                height: 36
                Label {
                    objectName: "add-picks-title"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add to " + (sheet.trip ? sheet.trip.name : "")
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: 700
                }
                KitIconButton {
                    objectName: "add-picks-done"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    tooltip: "Done"
                    action: function() { sheet.close() }
                }
            }
            SegmentedChoice {
                visible: sheet.trip ? TripScreens.pickForShown(sheet.trip) : false
                keyPrefix: "pick-for"
                choices: [{ value: "mine", label: "My picks" }, { value: "family", label: "Family picks" }]
                value: sheet.family ? "family" : "mine"
                onPicked: function(v) { sheet.family = v === "family" }
            }
            TextField {
                objectName: "trip-search"
                width: parent.width
                placeholderText: "Search the library"
                leftPadding: 36
                onTextChanged: search.setText(text)
                KitIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 20; color: "#FFB8AFAA" }
            }
        }
        Flickable {
            anchors.top: head.bottom
            anchors.topMargin: 14
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            contentHeight: results.visible ? results.height : suggestionsColumn.height
            ScrollBar.vertical: ScrollBar {}
            Flow {
                id: results
                objectName: "search-results"
                visible: sheet.searching
                width: parent.width
                spacing: 12
                Repeater {
                    model: search.results
                    delegate: PickTile {
                        required property var modelData
                        objectName: "result-" + modelData.id
                        title: modelData
                        note: TripScreens.resultNote(modelData)
                        added: sheet.isAdded(-modelData.id)
                        addAction: function() { sheet._add("title_id", modelData.id, -modelData.id, "pick") }
                    }
                }
            }
            Column {
                id: suggestionsColumn
                visible: !sheet.searching
                width: parent.width
                spacing: 18
                BusyIndicator {
                    objectName: "suggestions-loading"
                    visible: suggestions.loading
                    running: visible
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Label {
                    objectName: "suggestions-failed"
                    visible: !suggestions.loading && suggestions.error !== ""
                    text: "Couldn't load suggestions. Search still works."
                    color: "#FFB8AFAA"
                }
                Label {
                    objectName: "suggestions-empty"
                    visible: !suggestions.loading && suggestions.error === "" && suggestions.hasValue && suggestions.value.isEmpty
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Search for something to take along. Suggestions from Our List, shows in progress and movie nights show up here."
                    color: "#FFB8AFAA"
                }
                Repeater {
                    model: !suggestions.loading && suggestions.error === "" && suggestions.hasValue ? [
                        { heading: "From Our List", list: suggestions.value.ourList, source: "our_list" },
                        { heading: "Up next", list: suggestions.value.upNext, source: "up_next" },
                        { heading: "Movie nights on the trip", list: suggestions.value.lineups, source: "lineup" },
                        { heading: "Because you loved", list: suggestions.value.because, source: "because" }
                    ] : []
                    delegate: Column {
                        required property var modelData
                        objectName: "suggestions-" + modelData.source
                        visible: modelData.list.length > 0
                        width: suggestionsColumn.width
                        spacing: 8
                        Label { text: modelData.heading; font.pixelSize: 16; font.weight: 700 }
                        ListView {
                            width: parent.width
                            height: 230
                            orientation: ListView.Horizontal
                            spacing: 12
                            clip: true
                            model: parent.modelData.list
                            delegate: PickTile {
                                required property var modelData
                                readonly property string source: ListView.view.parent.modelData.source
                                objectName: "suggestion-" + modelData.mediaFileId
                                title: modelData.title
                                episodeCode: modelData.episode !== undefined ? modelData.episode.code : undefined
                                sizeBytes: modelData.size
                                note: modelData.episode === undefined ? modelData.reason : undefined
                                added: modelData.picked || sheet.isAdded(modelData.mediaFileId)
                                addAction: function() { sheet._add("media_file_id", modelData.mediaFileId, modelData.mediaFileId, source) }
                            }
                        }
                    }
                }
            }
        }
        AdminSnackHost { id: snackSource; onMessage: function(text) { snack.show(text) } }
        SnackHost { id: snack }
    }
}
