import QtQuick
import Ombla

// The app version warning under a person: "Needs to update" in red wins
// over "Older version" in grey; nothing, and no room, when neither applies.
Item {
    id: root
    // A participant: olderApp, updateNeeded.
    property var participant: ({})
    readonly property var tag: SeatViews.versionTag(participant && participant.olderApp === true,
                                                    participant && participant.updateNeeded === true)
    objectName: "app-version-tag"
    visible: tag.text !== ""
    implicitWidth: visible ? line.implicitWidth : 0
    implicitHeight: visible ? line.implicitHeight + 2 : 0

    Text {
        id: line
        objectName: "app-version-text"
        y: 2
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.tag.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: root.tag.color
        // 11.5 px in whole pixels.
        font.pixelSize: 12
    }
}
