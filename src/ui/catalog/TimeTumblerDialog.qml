import QtQuick
import QtQuick.Controls
import Ombla

// A small time picker of the kit's own: hour and minute tumblers. pick()
// opens it at a time (minutes after midnight) and calls done(minutes), or
// nothing when it is dismissed.
Popup {
    id: picker
    property var _done: null

    function pick(minutes, done) {
        _done = done
        hours.currentIndex = Math.floor(minutes / 60)
        mins.currentIndex = Math.floor((minutes % 60) / 5)
        open()
    }
    function _choose() {
        var done = _done
        _done = null
        close()
        if (typeof done === "function")
            done(hours.currentIndex * 60 + mins.currentIndex * 5)
    }

    objectName: "time-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: _done = null

    contentItem: Column {
        spacing: 14
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Tumbler {
                id: hours
                objectName: "time-hours"
                model: 24
                visibleItemCount: 5
                delegate: Text {
                    required property int modelData
                    required property int index
                    text: modelData < 10 ? "0" + modelData : String(modelData)
                    color: "white"
                    font.pixelSize: 20
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
                }
            }
            Text { text: ":"; color: "white"; font.pixelSize: 20; anchors.verticalCenter: parent.verticalCenter }
            Tumbler {
                id: mins
                objectName: "time-minutes"
                model: 12
                visibleItemCount: 5
                delegate: Text {
                    required property int modelData
                    required property int index
                    text: modelData * 5 < 10 ? "0" + modelData * 5 : String(modelData * 5)
                    color: "white"
                    font.pixelSize: 20
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            Button { objectName: "time-cancel"; flat: true; text: "Cancel"; onClicked: picker.close() }
            AccentButton { objectName: "time-ok"; compact: true; label: "OK"; action: picker._choose }
        }
    }
}
