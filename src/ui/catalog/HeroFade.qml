import QtQuick
import Ombla

// Two layers of one view for the billboard: a value with a new key goes to
// the hidden layer, which fades in while the shown one fades out; a new
// value under the same key updates the shown layer in place.
Item {
    id: fade
    property var value: null
    property var key: undefined
    property int duration: 600
    property Component delegate: null

    property bool _aFront: true
    property var _aValue: null
    property var _bValue: null
    property var _key: undefined

    function _take() {
        if (fade.key === fade._key || fade._key === undefined) {
            if (fade._aFront)
                fade._aValue = fade.value
            else
                fade._bValue = fade.value
        } else if (fade._aFront) {
            fade._bValue = fade.value
            fade._aFront = false
        } else {
            fade._aValue = fade.value
            fade._aFront = true
        }
        fade._key = fade.key
    }
    onValueChanged: _take()
    Component.onCompleted: _take()

    Loader {
        objectName: "fade-a"
        anchors.fill: parent
        active: fade._aValue !== null
        sourceComponent: fade.delegate
        property var value: fade._aValue
        opacity: fade._aFront ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: fade.duration } }
    }
    Loader {
        objectName: "fade-b"
        anchors.fill: parent
        active: fade._bValue !== null
        sourceComponent: fade.delegate
        property var value: fade._bValue
        opacity: fade._aFront ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: fade.duration } }
    }
}
