import QtQuick
import Ombla

// Adds a film or episodes to a trip; nothing while there is no open trip,
// which is always until trips can be opened.
Item {
    property var detail: null
    property var episode: null
    property real size: 38
    visible: false
    width: 0
    height: 0
}
