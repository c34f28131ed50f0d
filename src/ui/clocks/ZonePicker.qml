import QtQuick
import QtQuick.Controls
import Ombla

// Every zone of the database with a "/" and not under "Etc/", filtered by
// the words typed; a click closes with that zone.
Popup {
    id: dialog
    property string current: ""
    signal picked(string zone)
    function openWith(zone) {
        current = zone
        search.text = ""
        open()
        search.forceActiveFocus()
    }

    objectName: "zone-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 32 : 460)
    height: Math.min(560, parent ? parent.height - 32 : 560)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Column {
        spacing: 10
        Text {
            text: "Pick your time zone"
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: "It stays until you switch back to this computer's."
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        TextField {
            id: search
            objectName: "timezone-search"
            width: parent.width
            placeholderText: "Search, e.g. Bangkok"
            focus: true
        }
        ListView {
            id: list
            objectName: "timezone-list"
            width: parent.width
            height: dialog.availableHeight - y - cancel.height - 10
            clip: true
            // Delegates are made as rows scroll into view.
            model: ClockRules.zones(search.text)
            delegate: ItemDelegate {
                required property string modelData
                objectName: "tz-" + modelData
                width: list.width
                highlighted: modelData === dialog.current
                contentItem: Item {
                    implicitHeight: 22
                    Text {
                        width: parent.width - offset.width - 8
                        text: modelData.replace(/_/g, " ")
                        elide: Text.ElideRight
                        color: "white"
                    }
                    Text {
                        id: offset
                        anchors.right: parent.right
                        text: ClockRules.offsetLabel(modelData)
                        color: "#FF9C928D"
                    }
                }
                onClicked: {
                    dialog.close()
                    dialog.picked(modelData)
                }
            }
        }
        Item {
            width: parent.width
            height: cancel.height
            Button {
                id: cancel
                objectName: "timezone-cancel"
                anchors.right: parent.right
                flat: true
                text: "Cancel"
                onClicked: dialog.close()
            }
        }
    }
}
