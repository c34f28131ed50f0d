import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// For 20 s after a watch-together night ends, the offer to share a picture
// of it; a newer night takes its place and starts the 20 s again.
Item {
    id: toast
    objectName: night.headline !== undefined ? "share-night-slot" : "no-share-night"

    EntryWatch { id: offer; entry: "finishedNightProvider" }
    readonly property var night: FinishedNightViews.night(offer.value)
    readonly property bool shown: night.headline !== undefined
    // What the card shows while it fades out after the offer ended.
    property var lastNight: ({})

    function dismiss() {
        if (offer.holder)
            offer.holder.dismiss()
    }
    function _changed() {
        dismissTimer.stop()
        if (shown) {
            lastNight = night
            dismissTimer.start()
        }
    }
    Connections {
        target: offer
        function onUpdated() { toast._changed() }
    }
    Component.onCompleted: _changed()
    SchedulerTimer {
        id: dismissTimer
        objectName: "share-night-timer"
        interval: 20000
        onTriggered: toast.dismiss()
    }

    // The picture of the night being shared, and whether its poster loaded.
    property var _sharing: null
    function share() {
        var shared = night
        dismissTimer.stop()
        dismiss()
        FinishedNightViews.posterSource(shared.poster).then(function(poster) {
            if (!toast)
                return
            toast._sharing = { night: shared, poster: poster }
            ShareCards.show(toast, sessionCard, "ombla-movie-night.png", "Share your movie night",
                            poster !== "")
        })
    }
    Component {
        id: sessionCard
        SessionShareCard {
            title: toast._sharing.night.title
            people: toast._sharing.night.people
            lengthSeconds: toast._sharing.night.lengthSeconds
            year: toast._sharing.night.year
            date: toast._sharing.night.date
            poster: toast._sharing.poster
            showPoster: toast._sharing.poster !== ""
        }
    }

    implicitWidth: shown ? 380 : 0
    implicitHeight: shown ? card.height : 0
    width: implicitWidth
    height: implicitHeight

    RectangularGlow {
        anchors.fill: card
        visible: card.visible
        opacity: card.opacity
        glowRadius: 12
        spread: 0.1
        color: "#88000000"
        cornerRadius: card.radius + glowRadius
    }
    Rectangle {
        id: card
        objectName: toast.shown ? "share-night-toast" : ""
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 380
        height: row.implicitHeight + 24
        radius: 14
        color: "#FF1E1719"
        border.color: "#22FFFFFF"
        opacity: toast.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }

        Row {
            id: row
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "🍿"
                textFormat: Text.PlainText
                font.pixelSize: 22
            }
            Text {
                objectName: "share-night-headline"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 22 - shareButton.width - closeButton.width - 3 * row.spacing
                text: (toast.shown ? toast.night : toast.lastNight).headline || ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.weight: 600
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Button {
                id: shareButton
                objectName: "share-night"
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: "Share"
                enabled: toast.shown
                onClicked: toast.share()
            }
            KitIconButton {
                id: closeButton
                objectName: "share-night-close"
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: "Close"
                action: function() { toast.dismiss() }
            }
        }
    }
}
