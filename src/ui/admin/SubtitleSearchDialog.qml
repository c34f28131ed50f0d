import QtQuick
import QtQuick.Controls
import Ombla

// Subtitles found online through the server for one media file: ask(done)
// gives done(true) once one was fetched into the library, else undefined.
// A failed search keeps the results it had; a failed fetch keeps the
// dialog open so another result can be tried.
AdminDialog {
    id: dialog
    objectName: "sub-search-dialog"
    property var mediaFileId: 0
    property bool busy: false
    // undefined until a search succeeded.
    property var results: undefined
    property string error: ""
    heading: "Find subtitles"
    bodyWidth: 480
    bodyHeight: 380
    destroyOnClose: true
    onOpened: lang.forceActiveFocus()

    function _search() {
        busy = true
        error = ""
        TitleMediaActions.searchSubtitles(mediaFileId, lang.text).then(function(answer) {
            if (!dialog)
                return
            if (answer.results !== undefined)
                results = answer.results
            else
                error = answer.error
            busy = false
        })
    }
    function _pick(result) {
        busy = true
        TitleMediaActions.fetchSubtitle(mediaFileId, result).then(function(answer) {
            if (!dialog)
                return
            if (answer.ok === true) {
                finish(true)
                return
            }
            busy = false
            error = answer.error
        })
    }

    Column {
        width: parent.width
        height: parent.height
        spacing: 10
        Row {
            width: parent.width
            spacing: 10
            TextField {
                id: lang
                objectName: "sub-search-lang"
                width: parent.width - go.width - 10
                placeholderText: "Language"
                text: "en"
                onAccepted: dialog._search()
            }
            SecondaryButton {
                id: go
                objectName: "sub-search-go"
                anchors.verticalCenter: parent.verticalCenter
                label: "Search"
                compact: true
                action: dialog.busy ? null : function() { dialog._search() }
            }
        }
        Text {
            objectName: "sub-search-error"
            visible: dialog.error !== ""
            width: parent.width
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFFA726"
            font.pixelSize: 14
        }
        Item {
            width: parent.width
            height: parent.height - y
            Text {
                objectName: "sub-search-none"
                anchors.centerIn: parent
                visible: dialog.results !== undefined && dialog.results.length === 0
                text: "Nothing found."
                textFormat: Text.PlainText
                color: "#FF857B77"
                font.pixelSize: 14
            }
            ListView {
                anchors.fill: parent
                clip: true
                model: dialog.results !== undefined ? dialog.results : []
                delegate: ItemDelegate {
                    id: result
                    required property var modelData
                    required property int index
                    objectName: "sub-result-" + index
                    width: ListView.view.width
                    height: 48
                    enabled: !dialog.busy
                    onClicked: dialog._pick(modelData)
                    contentItem: Column {
                        spacing: 2
                        Text {
                            width: parent.width
                            text: result.modelData.release
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.pixelSize: 14
                        }
                        Text {
                            text: result.modelData.language + " · " + result.modelData.downloads + " downloads"
                            textFormat: Text.PlainText
                            color: "#FF857B77"
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    actions: [
        AdminTextButton {
            objectName: "sub-search-close"
            label: "Close"
            onClicked: dialog.close()
        }
    ]
}
