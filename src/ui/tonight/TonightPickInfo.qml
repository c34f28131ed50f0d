import QtQuick
import Ombla

// The landed pick under the reel: its name, who wants it, and what to do
// now: play it, follow its download, choose episodes or download it, open
// its page, or spin again. The action follows the title's downloads while
// the picker stays open.
Item {
    id: info
    // The picker's TonightPickerModel.
    property var reel: null
    // go(path): leave the picker for that page.
    signal go(string path)
    signal download()

    readonly property var item: reel ? reel.landedItem : undefined
    readonly property var title: item ? item.title : null
    readonly property var action: reel ? reel.action : ({})
    objectName: title ? "tonight-pick-" + title.id : ""

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "TONIGHT'S PICK"
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: 13
            font.weight: Font.Bold
            font.letterSpacing: 3
        }
        Text {
            objectName: "tonight-pick-name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: info.title ? info.title.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.pixelSize: 44
            font.weight: Font.Black
        }
        Flow {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, who.width + whoLine.width + meta.width + 2 * spacing + 1)
            spacing: 14
            AvatarStack {
                id: who
                size: 28
                people: info.item ? ListRules.entryPeople(info.item) : []
            }
            Text {
                id: whoLine
                objectName: "tonight-who-wants"
                height: Math.max(implicitHeight, who.height)
                verticalAlignment: Text.AlignVCenter
                text: info.reel ? info.reel.whoWants : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            MetaLine {
                id: meta
                height: Math.max(implicitHeight, who.height)
                titleCard: info.title
            }
        }
        Item { width: 1; height: 4 }
        Flow {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, main.width + details.width + again.width + 2 * spacing + 1)
            spacing: 12
            Item {
                id: main
                width: info.action.kind === "downloading" ? following.width : primary.width
                height: primary.height
                PrimaryButton {
                    id: primary
                    objectName: "tonight-pick-action"
                    visible: info.action.kind !== "downloading"
                    label: info.action.label !== undefined ? info.action.label : ""
                    icon: info.action.kind === "play" ? "play_arrow"
                        : info.action.kind === "download" ? "download" : ""
                    action: function() {
                        if (info.action.kind === "download")
                            info.download()
                        else
                            info.go(info.action.path)
                    }
                }
                SecondaryButton {
                    id: following
                    objectName: "tonight-pick-downloading"
                    visible: info.action.kind === "downloading"
                    label: info.action.label !== undefined ? info.action.label : ""
                    action: function() { info.go(info.action.path) }
                }
            }
            SecondaryButton {
                id: details
                objectName: "tonight-pick-details"
                label: "Details"
                icon: "info"
                action: function() { info.go("/title/" + info.title.id) }
            }
            SecondaryButton {
                id: again
                objectName: "tonight-spin-again"
                label: "Spin again"
                icon: "casino"
                action: function() { info.reel.spin() }
            }
        }
    }
}
