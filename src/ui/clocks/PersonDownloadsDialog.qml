import QtQuick
import QtQuick.Controls
import Ombla

// What another person has ready offline, with the titles both have marked,
// and what they are downloading now.
Popup {
    id: dialog
    property var person: null
    property var router: null
    function openFor(p) {
        person = p
        open()
    }

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: mine; entry: "myDownloadedTitlesProvider" }
    readonly property var here: downloads.hasValue ? HomeRules.downloaded(downloads.value) : []
    function nameOf(id) {
        for (let i = 0; i < here.length; ++i)
            if (here[i].title.id === id)
                return here[i].title.name
        return ""
    }
    readonly property var mineIds: ClockRules.list(mine.value)
    readonly property var active: person ? person.downloads.activeTitleId : undefined

    objectName: "person-downloads"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    height: Math.min(520, list.contentHeight + heading.height + 56)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Column {
        spacing: 12
        Text {
            id: heading
            width: parent.width
            text: "Ready offline for " + (dialog.person ? dialog.person.name : "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        ListView {
            id: list
            width: parent.width
            height: dialog.availableHeight - heading.height - 12
            clip: true
            model: dialog.person ? ClockRules.list(dialog.person.downloads.titleIds) : []
            delegate: ItemDelegate {
                required property var modelData
                objectName: "person-download-" + modelData
                width: list.width
                readonly property string found: dialog.nameOf(modelData)
                contentItem: Row {
                    spacing: 8
                    Text {
                        width: parent.parent.width - both.width - 40
                        text: found !== "" ? found : "Title " + modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                    }
                    Text {
                        id: both
                        visible: dialog.mineIds.indexOf(modelData) >= 0
                        text: "Both ✓"
                        color: "#FF6FF0D2"
                    }
                }
                onClicked: {
                    dialog.close()
                    if (dialog.router)
                        dialog.router.push("/title/" + modelData)
                }
            }
            footer: Text {
                visible: dialog.active !== undefined
                width: list.width
                topPadding: 8
                text: visible ? "Downloading " + (dialog.nameOf(dialog.active) || "something")
                                + (dialog.person.downloads.activeProgress !== undefined
                                   ? " · " + Math.round(dialog.person.downloads.activeProgress * 100) + "%" : "")
                              : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
            }
        }
    }
}
