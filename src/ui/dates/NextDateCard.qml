import QtQuick
import QtQuick.Controls
import Ombla

// The next movie date or night: what and when (a countdown rebuilt every
// second, everyone's local time), the line-up, who has it downloaded, and
// Accept and Decline for a guest who has not answered. A tap elsewhere
// opens the title.
Rectangle {
    id: card
    property var date: null
    property real maxWidth: 520
    property Item snackHost: null
    property var router: null

    objectName: "next-date-" + (date ? date.id : 0)
    visible: date !== null
    width: maxWidth
    height: Math.max(180, content.implicitHeight + 28)
    radius: 14
    color: "#FF1E191B"
    clip: true

    NextDateCardController {
        id: rules
        date: card.date
        snackHost: card.snackHost
    }
    TickingNow { id: tick; period: 1000; active: card.visible }
    Component {
        id: timelineComponent
        MovieNightTimeline { onFinished: destroy() }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (card.router && card.date) card.router.push("/title/" + card.date.title.id)
    }
    ArtView {
        id: poster
        width: 120
        height: parent.height
        path: card.date && card.date.title.poster !== undefined && card.date.title.poster !== null ? card.date.title.poster : ""
        artWidth: Art.bucket(240)
        label: card.date ? card.date.title.name : ""
    }
    Column {
        id: content
        x: poster.width + 16
        y: 14
        width: card.width - x - 16
        spacing: 6
        Item {
            width: parent.width
            height: label.implicitHeight
            Text {
                id: label
                text: "NEXT MOVIE DATE"
                color: Theme.accent
                font.pixelSize: 12
                font.letterSpacing: 1.2
                font.bold: true
            }
            Text {
                objectName: "date-countdown"
                anchors.right: parent.right
                text: card.date ? DateRules.countdown(card.date.startsAt, tick.now) : ""
                color: "white"
                font.pixelSize: 12
                font.bold: true
            }
        }
        Text {
            width: parent.width
            text: rules.titleLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 18
            font.weight: 800
        }
        Text {
            objectName: "date-card-times"
            width: parent.width
            text: rules.timesLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Text {
            objectName: "date-card-lineup"
            visible: rules.lineupLine !== ""
            width: parent.width
            text: rules.lineupLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Repeater {
            model: rules.downloadLines
            Row {
                required property var modelData
                objectName: "date-download-" + modelData.userId
                spacing: 6
                UserAvatar {
                    size: 18
                    name: modelData.user.displayName !== "" ? modelData.user.displayName : modelData.user.username
                    avatar: modelData.user.avatar !== undefined && modelData.user.avatar !== null ? modelData.user.avatar : ""
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    textFormat: Text.PlainText
                    color: modelData.ready ? "#FF6FF0D2" : "#FFB8AFAA"
                    font.pixelSize: 12
                }
            }
        }
        Row {
            visible: rules.awaits
            spacing: 10
            AccentButton {
                objectName: "date-accept"
                compact: true
                label: "Accept"
                action: rules.busy ? null : function() { rules.respond(true) }
            }
            SecondaryButton {
                objectName: "date-decline"
                compact: true
                label: "Decline"
                action: rules.busy ? null : function() { rules.respond(false) }
            }
        }
        Text {
            objectName: "date-status"
            visible: !rules.awaits && rules.statusLine !== ""
            text: rules.statusLine
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            font.bold: true
        }
        SecondaryButton {
            objectName: "date-lineup"
            visible: rules.lineupButton !== ""
            compact: true
            icon: "view_timeline"
            label: rules.lineupButton
            action: function() {
                timelineComponent.createObject(card, {date: card.date, snackHost: card.snackHost}).open()
            }
        }
    }
}
