import QtQuick
import Ombla

// Pops up over every page when someone invites the user to a movie date:
// Accept, Decline, or put it off with the close button ("Later"); the
// invitation stays answerable on its card. Slides and fades in and out.
Item {
    id: toast
    property var snackHost: null
    objectName: rules.shown ? "date-toast-" + rules.dateId : "no-date-toast"
    width: 380
    height: rules.shown ? box.height : 0

    DateInviteToastController { id: rules }

    Rectangle {
        id: box
        objectName: "date-toast-box"
        width: 380
        height: row.implicitHeight + 24
        radius: 12
        color: "#FF2A2326"
        border.color: "#33FFFFFF"
        opacity: rules.shown ? 1 : 0
        x: rules.shown ? 0 : width * 0.2
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 350 } }
        Behavior on x { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
        // The last invitation stays drawn while it fades out.
        property var shownDate: null
        Connections {
            target: rules
            function onChanged() { if (rules.shown) box.shownDate = rules.date }
        }
        Component.onCompleted: if (rules.shown) shownDate = rules.date
        Row {
            id: row
            x: 12
            y: 12
            spacing: 12
            ArtView {
                width: 54
                height: 81
                path: box.shownDate && box.shownDate.title.poster !== undefined && box.shownDate.title.poster !== null ? box.shownDate.title.poster : ""
                artWidth: Art.bucket(108)
                label: box.shownDate ? box.shownDate.title.name : ""
                layer.enabled: true
            }
            Column {
                width: 380 - 24 - 54 - 12 - 30
                spacing: 5
                Text {
                    width: parent.width
                    text: rules.invitedLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    width: parent.width
                    text: box.shownDate ? box.shownDate.title.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 14
                }
                Text {
                    width: parent.width
                    text: rules.timesLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
                Row {
                    spacing: 8
                    AccentButton {
                        objectName: "toast-accept"
                        compact: true
                        label: "Accept"
                        action: rules.busy || !rules.shown ? null : function() { rules.respond(true) }
                    }
                    SecondaryButton {
                        objectName: "toast-decline"
                        compact: true
                        label: "Decline"
                        action: rules.busy || !rules.shown ? null : function() { rules.respond(false) }
                    }
                }
            }
        }
        CircleIconButton {
            objectName: "toast-later"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            size: 26
            icon: "close"
            tooltip: "Later"
            action: function() { rules.later() }
        }
    }
}
