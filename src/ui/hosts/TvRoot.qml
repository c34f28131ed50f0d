import QtQuick
import Ombla

// Around the whole app: the TV dialogs over everything.
Item {
    default property alias content: inner.data
    Item {
        id: inner
        anchors.fill: parent
    }
    TvDialogHost {}
}
