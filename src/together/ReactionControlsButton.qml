import QtQuick
import Ombla

// The menu of reactions on a title. It hides itself while the title's
// reaction summary is not loaded, which is always until reactions exist.
Item {
    property var titleId: 0
    property real size: 38
    visible: false
    width: 0
    height: 0
}
