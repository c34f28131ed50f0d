import QtQuick
import Ombla

// The round buttons under the title page's actions: the trailer, the list
// toggle, reactions, rating, planning a date and trips; a button that would
// do nothing is not shown.
Flow {
    id: extras
    property var detail: null
    property var episode: null
    property var rate: null
    readonly property var card: detail ? detail.card : null
    readonly property string trailerKey: detail && detail.trailerYoutubeKey !== undefined ? detail.trailerYoutubeKey : ""
    spacing: 10

    CircleIconButton {
        objectName: "extra-trailer"
        visible: extras.trailerKey !== ""
        size: 38
        icon: "smart_display"
        tooltip: "Trailer"
        action: function() { Qt.openUrlExternally(CardRules.trailer(extras.trailerKey)) }
    }
    WatchlistToggleButton {
        titleCard: extras.card
        knownPeople: extras.detail ? extras.detail.watchlist : []
        size: 38
    }
    ReactionControlsButton {
        titleId: extras.card ? extras.card.id : 0
        size: 38
    }
    CircleIconButton {
        objectName: "extra-rate"
        visible: extras.rate !== null
        size: 38
        icon: "star_border"
        tooltip: "Rate"
        action: function() { extras.rate() }
    }
    CircleIconButton {
        objectName: "extra-plan-date"
        visible: extras.card !== null
        size: 38
        icon: "event"
        tooltip: "Plan a date"
        action: function() {
            // The page's snackbar host, wherever the row sits in it.
            var host = extras.parent
            while (host && host.snacks === undefined)
                host = host.parent
            datePicker.createObject(extras, {title: extras.card, episode: extras.episode,
                                             snackHost: host ? host.snacks : null}).open()
        }
    }
    Component {
        id: datePicker
        MovieDatePicker { onFinished: destroy() }
    }
    AddToTripButton {
        detail: extras.detail
        episode: extras.episode
        size: 38
    }
}
