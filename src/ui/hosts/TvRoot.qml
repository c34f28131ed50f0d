import QtQuick
import Ombla

// Around the whole app for the whole run. Out of TV mode the app shows as
// it is; in TV mode it is drawn on the TV canvas over black, and every key
// no control took, every remote, controller and television button becomes
// one TV action. The TV dialogs lie over everything on the canvas.
Item {
    id: root
    default property alias content: inner.data

    TvRootState {
        id: state
        objectName: "tvRootState"
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            color: "black"
            visible: state.active
        }

        TvCanvas {
            id: canvas
            objectName: "tvCanvas"
            anchors.fill: parent
            scaled: state.active
            Item {
                id: screen
                objectName: "tvScreen"
                Item {
                    id: inner
                    anchors.fill: parent
                }
                TvInviteTrayHost {}
                TvDialogHost {}
            }
        }
    }
}
