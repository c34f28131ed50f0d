import QtQuick
import Ombla

// startWatchTogether: asks whom to invite, then starts a session for the
// title and opens its lobby. The snack bar and the router are taken from
// the place that asked before anything waits, as that place may be gone
// (a closed sheet) by the time the session is made.
Item {
    id: starter
    property var _router: null
    property var _snackHost: null

    function start(from, titleId, episodeId) {
        _router = from ? CardRules.lookUp(from, "router") : null
        _snackHost = from ? CardRules.lookUp(from, "snackHost") : null
        picker.pick(function(audience) {
            if (audience)
                creating.create(titleId, episodeId === undefined ? null : episodeId, audience)
        })
    }

    TogetherStarter {
        id: creating
        onLobbyWanted: if (starter._router) starter._router.push("/together")
        onFailed: function(message) {
            if (starter._snackHost)
                starter._snackHost.show(message, 0)
        }
    }
    AudiencePicker { id: picker }
}
