import QtQuick
import Ombla

// What TripActions.addPick opens when a pick does not fit; views that add
// picks place one and expose it as their `tripDialogs`.
Item {
    id: host
    width: 0
    height: 0
    Component { id: doesntFit; DoesntFitDialog {} }
    function openDoesntFit(text, takeLabel, answer) {
        doesntFit.createObject(host, { text: text, takeLabel: takeLabel, answer: answer }).open()
    }
}
