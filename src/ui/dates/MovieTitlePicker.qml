import QtQuick
import QtQuick.Controls
import Ombla

// Finds a movie of the library to add after a title or to a line-up: a
// search a quarter second after the last key, movies only. Choosing one
// closes the dialog with it; "Cancel" or a tap outside closes it with none.
Popup {
    id: dialog
    signal chosen(var card)
    signal finished()

    objectName: "movie-title-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 48 : 460)
    height: Math.min(520, parent ? parent.height - 48 : 520)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#80000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onOpened: search.forceActiveFocus()
    onClosed: finished()

    TitlePickerController { id: titles }

    contentItem: Column {
        spacing: 12
        Text { text: "Add a movie"; color: "white"; font.pixelSize: 20; font.weight: 800 }
        TextField {
            id: search
            objectName: "title-picker-search"
            width: parent.width
            placeholderText: "🔍 Search the library"
            onTextEdited: titles.text = text
        }
        Item {
            width: parent.width
            height: parent.height - y - cancel.height - 12
            Text {
                objectName: "title-picker-empty"
                visible: titles.results.length === 0
                anchors.centerIn: parent
                text: titles.emptyText
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            ListView {
                anchors.fill: parent
                clip: true
                spacing: 6
                model: titles.results
                delegate: Rectangle {
                    required property var modelData
                    objectName: "title-pick-" + modelData.id
                    width: ListView.view.width
                    height: 56
                    radius: 6
                    color: pickMouse.containsMouse ? "#FF2A2426" : "transparent"
                    Row {
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        ArtView {
                            width: 32
                            height: 48
                            path: modelData.poster !== undefined && modelData.poster !== null ? modelData.poster : ""
                            artWidth: Art.bucket(64)
                            label: modelData.name
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Text { text: modelData.name; textFormat: Text.PlainText; color: "white"; font.pixelSize: 14 }
                            Text {
                                visible: modelData.year !== undefined && modelData.year !== null
                                text: visible ? String(modelData.year) : ""
                                color: "#FFB8AFAA"
                                font.pixelSize: 12
                            }
                        }
                    }
                    MouseArea {
                        id: pickMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: { dialog.chosen(modelData); dialog.close() }
                    }
                }
            }
        }
        Button {
            id: cancel
            objectName: "title-picker-cancel"
            anchors.right: parent.right
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
    }
}
