import QtQuick
import QtQuick.Controls
import Ombla

// The body of the streaming card for one report. The home upload field is
// filled once, from the first report it is shown with.
Column {
    id: body
    // StreamingAdminViews.body of the report.
    property var report: ({})
    property bool owner: false
    property StreamingAdminState cardState: null
    spacing: 12

    Component.onCompleted: homeUpload.text = report.homeUpload

    Row {
        spacing: 14
        width: body.width
        Text {
            id: headline
            objectName: "streaming-headline"
            anchors.baseline: note.baseline
            text: body.report.headline
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.weight: 800
        }
        Text {
            id: note
            objectName: "streaming-note"
            width: body.width - headline.width - 14
            text: body.report.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
    }
    Text {
        objectName: "streaming-facts"
        visible: text !== ""
        width: body.width
        text: body.report.facts
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
    Item {
        width: body.width
        implicitHeight: homeUpload.implicitHeight
        Text {
            anchors.left: parent.left
            anchors.right: homeUpload.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Home upload speed (Mbps, blank = measure it)"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFF4EEEB"
            font.pixelSize: 15
        }
        TextField {
            id: homeUpload
            objectName: "streaming-home-upload"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            horizontalAlignment: TextInput.AlignRight
            placeholderText: "auto"
            // Enter sends; leaving the field sends nothing.
            onAccepted: body.cardState.sendHomeUpload(text)
        }
    }
    AdminSwitchRow {
        width: body.width
        key: "streaming-selftest-allowed"
        title: "Allow a speed test against Cloudflare"
        subtitle: StreamingAdminViews.ownerSubtitle(body.owner)
        value: body.report.selftestAllowed
        enabled_: body.owner
        changedAction: function(on) { body.cardState.setSelftestAllowed(on) }
    }
    Flow {
        objectName: "streaming-selftest-line"
        visible: body.report.selftestAllowed && body.owner
        width: body.width
        spacing: 12
        SecondaryButton {
            objectName: "streaming-selftest"
            compact: true
            label: body.cardState.testing ? "Testing…" : "Test upload now"
            action: body.cardState.testing ? null : function() { body.cardState.selftest() }
        }
        Text {
            objectName: "streaming-selftest-last"
            visible: text !== ""
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: body.report.lastLine
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Text {
            objectName: "streaming-selftest-error"
            visible: text !== ""
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: body.report.selftestError
            textFormat: Text.PlainText
            color: "#FFFF5A5F"
            font.pixelSize: 13
        }
    }
    Rectangle { width: body.width; height: 1; color: "#FF2A2426" }
    AdminSwitchRow {
        width: body.width
        key: "streaming-enabled"
        title: "Let people stream"
        subtitle: "People only see streaming after their connection passes a test. Downloads always come first."
        value: body.report.enabled
        enabled_: body.owner
        changedAction: function(on) { body.cardState.setEnabled(on) }
    }
    StreamingChoiceRow {
        width: body.width
        key: "streaming-max"
        label: "At most, over the internet"
        choices: StreamingAdminViews.maxStreamChoices()
        current: body.report.maxStreams
        pickAction: function(v) { body.cardState.pickMaxStreams(v) }
    }
    StreamingChoiceRow {
        width: body.width
        key: "streaming-buffering"
        label: "When someone is buffering in Watch Together"
        choices: StreamingAdminViews.bufferingChoices()
        current: body.report.buffering
        pickAction: function(v) { body.cardState.pickBuffering(v) }
    }
    Text {
        objectName: "streaming-budget"
        width: body.width
        text: body.report.budget
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
    Rectangle { width: body.width; height: 1; color: "#FF2A2426" }
    Text {
        objectName: "streaming-now"
        text: body.report.streamsHeading
        textFormat: Text.PlainText
        color: "#FFF4EEEB"
        font.pixelSize: 15
        font.weight: 600
    }
    Repeater {
        model: body.report.streams
        delegate: Row {
            required property var modelData
            required property int index
            objectName: "streaming-stream-" + index
            spacing: 10
            KitIcon {
                name: modelData.lan ? "home" : "language"
                size: 20
                color: "#FFB8AFAA"
            }
            Column {
                spacing: 2
                Row {
                    Text {
                        objectName: "streaming-stream-who"
                        text: modelData.who
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: 700
                    }
                    Text {
                        objectName: "streaming-stream-what"
                        text: modelData.what
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                Text {
                    objectName: "streaming-stream-detail"
                    text: modelData.detail
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
            }
        }
    }
}
