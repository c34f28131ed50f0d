import QtQuick
import Ombla

// The stream button of a file. Nothing can stream now until streaming
// decides per file, so it shows nothing.
Item {
    property var detail: null
    property var file: null
    property var episode: null
    property bool primary: false
    visible: false
    width: 0
    height: 0
}
