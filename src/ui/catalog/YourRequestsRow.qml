import QtQuick
import Ombla

// The user's open and freshly available media requests on home, one card
// each in the list's order. The card view is handed in, so the row can wait
// in place for the request card it shows.
ContentRow {
    id: row
    objectName: "home-row-your-requests"
    // The requests as homeRequests kept them.
    property var requests: []
    // Builds one request's card; it gets `request` and `cardWidth`.
    property Component card: null
    title: "Your Requests"
    count: card ? requests.length : 0
    delegate: Loader {
        width: cardWidth
        height: cardWidth * 9 / 16
        sourceComponent: row.card
        property var request: row.requests[cardIndex]
    }
}
