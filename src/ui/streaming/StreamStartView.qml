import QtQuick
import Ombla

// While the head start of a solo stream fills: opens the player (answer
// true) once enough is on disk, or answers false for "Download instead".
Column {
    id: view
    objectName: "streamStart"
    property var sheet: null
    property var mediaFileId: 0
    property real fromS: 0
    property bool lan: false
    spacing: 14

    StreamStartState {
        id: startState
        objectName: "streamStartState"
        mediaFileId: view.mediaFileId
        fromS: view.fromS
        lan: view.lan
        onReady: if (view.sheet) view.sheet.finish(true)
    }

    StreamingBadge { icon: "bolt"; tint: Theme.accent }
    Text {
        objectName: "startHeadline"
        width: parent.width
        text: startState.headline
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 22
        font.weight: 800
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "startExplanation"
        width: parent.width
        text: startState.explanation
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    Item {
        width: parent.width
        height: 4
        clip: true
        Rectangle { anchors.fill: parent; radius: 2; color: "#33FFFFFF" }
        Rectangle {
            objectName: "startIndeterminate"
            width: parent.width / 3
            height: parent.height
            radius: 2
            color: Theme.accent
            NumberAnimation on x {
                from: -view.width / 3
                to: view.width
                duration: 1400
                loops: Animation.Infinite
            }
        }
    }
    Loader {
        sourceComponent: startState.preferDownload ? primaryDownload : secondaryDownload
    }
    Component {
        id: primaryDownload
        PrimaryButton {
            objectName: "downloadInstead"
            label: "Download instead"
            action: function() { startState.stop(); if (view.sheet) view.sheet.finish(false) }
        }
    }
    Component {
        id: secondaryDownload
        SecondaryButton {
            objectName: "downloadInstead"
            label: "Download instead"
            action: function() { startState.stop(); if (view.sheet) view.sheet.finish(false) }
        }
    }
}
