import QtQuick
import Ombla

// What a connection test found, and what it means for streaming here.
Column {
    id: view
    objectName: "streamingResult"
    property var verdict: undefined
    property var doneAction: null
    property var testAgainAction: null
    readonly property bool compatible: verdict ? verdict.compatible : false
    spacing: 14

    StreamingBadge {
        objectName: "resultBadge"
        icon: view.compatible ? "check" : "download"
        tint: view.compatible ? "#FF6FF0D2" : Theme.accent
    }
    Text {
        objectName: "resultHeadline"
        width: parent.width
        text: view.compatible ? "You can stream here" : "Downloading is the way to go here"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 22
        font.weight: 800
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "resultReason"
        width: parent.width
        text: view.verdict ? view.verdict.reason : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    Rectangle {
        width: parent.width
        height: numbers.implicitHeight + 24
        radius: 8
        color: "#FF141012"
        Text {
            id: numbers
            objectName: "resultNumbers"
            x: 12
            y: 12
            width: parent.width - 24
            text: StreamingRules.friendlyNumbers(view.verdict)
            textFormat: Text.PlainText
            color: "#FFD8D2D4"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Text {
        objectName: "resultClosing"
        width: parent.width
        text: StreamingRules.closingLine(view.verdict)
        textFormat: Text.PlainText
        color: "#FF9A9396"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Row {
        spacing: 10
        PrimaryButton {
            objectName: "resultDone"
            label: "Done"
            action: function() { if (view.doneAction) view.doneAction() }
        }
        SecondaryButton {
            objectName: "resultTestAgain"
            label: "Test again"
            action: function() { if (view.testAgainAction) view.testAgainAction() }
        }
    }
}
