import QtQuick
import QtQuick.Controls
import Ombla

// Finds one title of the library by name: ask(done) calls done(card) with
// the title tapped, or done(undefined) when cancelled or dismissed.
AdminDialog {
    id: dialog
    objectName: "title-picker"
    heading: "Pick a title"
    bodyWidth: 460
    bodyHeight: 420
    destroyOnClose: true
    onOpened: query.forceActiveFocus()

    TitlePicker { id: picker }

    Item {
        width: parent.width
        height: parent.height
        TextField {
            id: query
            objectName: "title-picker-query"
            width: parent.width
            placeholderText: "Search the library"
            rightPadding: 44
            onAccepted: picker.search(text)
            KitIconButton {
                objectName: "title-picker-search"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "search"
                tooltip: "Search"
                size: 36
                action: function() { picker.search(query.text) }
            }
        }
        Text {
            id: errorLine
            objectName: "title-picker-error"
            visible: picker.error !== ""
            anchors.top: query.bottom
            anchors.topMargin: visible ? 8 : 0
            width: parent.width
            height: visible ? implicitHeight : 0
            text: picker.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Item {
            anchors.top: errorLine.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width
            Text {
                objectName: "title-picker-nothing"
                visible: picker.results !== undefined && picker.results.length === 0
                anchors.centerIn: parent
                text: "Nothing found."
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            ListView {
                objectName: "title-picker-results"
                anchors.fill: parent
                clip: true
                spacing: 4
                model: picker.results !== undefined ? picker.results : []
                delegate: Item {
                    id: row
                    required property var modelData
                    objectName: "pick-title-" + modelData.id
                    width: ListView.view.width
                    height: 56
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: mouse.containsMouse ? "#1AFFFFFF" : "transparent"
                    }
                    ArtView {
                        id: poster
                        x: 4
                        width: 32
                        height: 48
                        anchors.verticalCenter: parent.verticalCenter
                        path: row.modelData.poster !== undefined ? row.modelData.poster : ""
                        artWidth: 92
                        seed: row.modelData.id
                    }
                    Column {
                        anchors.left: poster.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 15
                        }
                        Text {
                            objectName: "pick-title-meta-" + row.modelData.id
                            text: AdminViews.titleMeta(row.modelData)
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 13
                        }
                    }
                    MouseArea {
                        id: mouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.finish(row.modelData)
                    }
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "title-picker-cancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        }
    ]
}
