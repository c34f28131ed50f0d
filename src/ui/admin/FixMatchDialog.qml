import QtQuick
import QtQuick.Controls
import Ombla

// Searches the movie database through the server and matches the title to
// the candidate tapped. Only "Search" waits for a search: the candidates
// and "Cancel" stay usable meanwhile.
AdminDialog {
    id: dialog
    objectName: "fix-match"
    property var title: null
    // The item whose snack bar reports the outcome.
    property var host: null
    property bool busy: false
    // undefined until a search has succeeded.
    property var results: undefined
    readonly property var card: title ? title.card : null

    heading: card ? "Fix match: " + card.name : ""
    bodyWidth: 472
    bodyHeight: 400
    destroyOnClose: true
    onOpened: query.forceActiveFocus()

    function _search() {
        busy = true
        LibraryActions.tmdbSearch(host, query.text, card.kind).then(function(found) {
            if (!dialog.opened)
                return
            if (found !== undefined)
                dialog.results = found
            dialog.busy = false
        })
    }
    function _pick(candidate) {
        LibraryActions.match(host, card.id, candidate).then(function(ok) {
            if (ok && dialog.opened)
                dialog.finish(true)
        })
    }

    Item {
        width: parent.width
        height: parent.height
        Row {
            id: searchRow
            width: parent.width
            spacing: 8
            TextField {
                id: query
                objectName: "fix-match-query"
                width: parent.width - searchButton.width - 8
                placeholderText: "Search TMDB"
                text: dialog.card ? LibraryViews.fixMatchQuery(dialog.card.name) : ""
                onAccepted: dialog._search()
            }
            AdminTextButton {
                id: searchButton
                objectName: "fix-match-search"
                anchors.verticalCenter: parent.verticalCenter
                label: "Search"
                enabled_: !dialog.busy
                onClicked: if (!dialog.busy) dialog._search()
            }
        }
        Text {
            objectName: "fix-match-none"
            visible: dialog.results !== undefined && dialog.results.length === 0
            anchors.top: searchRow.bottom
            anchors.topMargin: 16
            width: parent.width
            text: "No matches. Try a shorter name or add the year."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF857B77"
            font.pixelSize: 14
        }
        ListView {
            objectName: "fix-match-results"
            anchors.top: searchRow.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            spacing: 2
            model: dialog.results !== undefined ? dialog.results : []
            delegate: Rectangle {
                id: candidateRow
                required property var modelData
                objectName: "candidate-" + modelData.tmdbId
                width: ListView.view.width
                height: texts.implicitHeight + 16
                radius: 6
                color: rowMouse.containsMouse ? "#14FFFFFF" : "transparent"
                Column {
                    id: texts
                    x: 8
                    y: 8
                    width: parent.width - useText.width - 24
                    spacing: 2
                    Text {
                        objectName: "candidate-name"
                        width: parent.width
                        text: LibraryViews.nameWithYear(candidateRow.modelData.name, candidateRow.modelData.year)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 15
                        font.weight: 600
                    }
                    Text {
                        visible: candidateRow.modelData.overview !== ""
                        width: parent.width
                        text: candidateRow.modelData.overview
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: "#FFB8AFAA"
                        font.pixelSize: 13
                    }
                }
                Text {
                    id: useText
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Use this"
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: 13
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog._pick(candidateRow.modelData)
                }
            }
        }
    }

    actions: [
        AdminTextButton {
            objectName: "fix-match-cancel"
            label: "Cancel"
            onClicked: dialog.close()
        }
    ]
}
