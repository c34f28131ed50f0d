import QtQuick
import QtQuick.Controls
import Ombla

// The request sheet of one movie-database result: the title's header, the
// form (seasons, note, automatic download) or what already exists, and the
// success view once the server took the request. finished(outcome) gives
// "requested", "showMine" or "" for every other way out.
Popup {
    id: sheet
    property var result: null
    property var router: null
    property string _outcome: ""
    property var _openAfter: null
    signal finished(string outcome)

    function leave(outcome) {
        _outcome = outcome
        close()
    }
    function openTitle(id) {
        _openAfter = id
        leave("")
    }

    objectName: "request-sheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(860, parent.width - 80) : 860
    height: parent ? Math.min(column.implicitHeight, parent.height - 48) : column.implicitHeight
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 16; clip: true }
    onClosed: {
        var id = _openAfter
        finished(_outcome)
        if (id !== null && id !== undefined && router)
            router.go("/title/" + id)
    }

    RequestSheetController { id: form; result: sheet.result }
    EntryWatch { id: requests; entry: "requestsProvider" }

    readonly property var detail: form.detail
    readonly property real bandHeight: Math.max(260, Math.min(380, 0.42 * width))
    readonly property real posterWidth: Math.max(110, Math.min(150, 0.17 * width))

    contentItem: Flickable {
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: sheet.width

            // _Header
            Item {
                objectName: "request-sheet-header"
                width: parent.width
                height: sheet.bandHeight
                clip: true
                ArtView {
                    anchors.fill: parent
                    path: sheet.detail ? (sheet.detail.backdropUrl || sheet.detail.posterUrl || "") : ""
                    artWidth: Art.bucket(sheet.width)
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "#33000000" }
                        GradientStop { position: 1.0; color: Theme.surface }
                    }
                }
                CircleIconButton {
                    objectName: "request-sheet-close"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 14
                    icon: "close"
                    tooltip: "Close"
                    size: 40
                    action: function() { sheet.leave("") }
                }
                Row {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 24
                    spacing: 20
                    ArtView {
                        width: sheet.posterWidth
                        height: 1.5 * width
                        path: sheet.detail ? (sheet.detail.posterUrl || "") : ""
                        artWidth: Art.bucket(width)
                        label: sheet.detail ? sheet.detail.name : ""
                        showLabel: true
                    }
                    Column {
                        width: parent.width - sheet.posterWidth - 20
                        anchors.bottom: parent.bottom
                        spacing: 8
                        Text {
                            objectName: "request-sheet-name"
                            width: parent.width
                            text: sheet.detail ? sheet.detail.name : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 30
                            font.weight: 800
                        }
                        Row {
                            spacing: 10
                            Text {
                                visible: !!(sheet.detail && sheet.detail.rating > 0)
                                text: "★ " + (sheet.detail ? RequestRules.rating(sheet.detail.rating) : "")
                                textFormat: Text.PlainText
                                color: "#FFF5C518"
                                font.pixelSize: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                visible: !!(sheet.detail && sheet.detail.year !== undefined)
                                text: sheet.detail && sheet.detail.year !== undefined ? String(sheet.detail.year) : ""
                                textFormat: Text.PlainText
                                color: "#FFB8AFAA"
                                font.pixelSize: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            OutlineBadge {
                                text: sheet.detail && sheet.detail.isShow ? "TV show" : "Movie"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "request-sheet-extra"
                                visible: text !== ""
                                text: form.metaExtra
                                textFormat: Text.PlainText
                                color: "#FFB8AFAA"
                                font.pixelSize: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        // The genre line's look; its names are escaped before they are styled.
                        Text {
                            objectName: "request-sheet-genres"
                            visible: text !== ""
                            width: parent.width
                            text: sheet.detail ? KitRules.genreStyled(sheet.detail.genres, 4) : ""
                            textFormat: Text.StyledText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.pixelSize: 14
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: (form.created ? success.implicitHeight : body.implicitHeight) + 48
                RequestSheetBody {
                    id: body
                    x: 24; y: 16
                    width: parent.width - 48
                    form: form
                    requests: requests
                    sheet: sheet
                    opacity: form.created ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
                RequestSheetSuccess {
                    id: success
                    x: 24; y: 16
                    width: parent.width - 48
                    form: form
                    sheet: sheet
                    opacity: form.created ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
            }
        }
    }
}
