import QtQuick
import Ombla

// One artwork over its placeholder. The picture keeps the previous one on
// screen while a new one loads; one that arrives after the first build
// fades in, one the cache has at once shows at once.
Item {
    id: root
    property string path: ""
    property int artWidth: 0        // a value of Art.bucket; 0 for none
    property int fit: Image.PreserveAspectCrop
    property int horizontalAlignment: Image.AlignHCenter
    property int verticalAlignment: Image.AlignVCenter
    property string label: ""
    property bool showLabel: false
    property var seed: undefined

    readonly property url source: Art.source(path, artWidth)
    readonly property bool loaded: shown.status === Image.Ready
    readonly property bool failed: shown.status === Image.Error

    property bool _built: false
    // The last picture that was ready, shown only while its successor loads.
    property url _lastReady: ""

    ArtPlaceholder {
        anchors.fill: parent
        label: root.showLabel ? root.label : ""
        seed: Art.placeholderSeed(root.seed, root.label, root.path)
    }

    // The previous picture, held until the new one is ready.
    Loader {
        anchors.fill: parent
        active: shown.status === Image.Loading && root._lastReady != ""
        sourceComponent: Image {
            source: root._lastReady
            fillMode: root.fit
            horizontalAlignment: root.horizontalAlignment
            verticalAlignment: root.verticalAlignment
        }
    }

    Image {
        id: shown
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: root.fit
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        visible: status === Image.Ready
        opacity: 1
        onStatusChanged: {
            if (status === Image.Ready) {
                if (root._built) {
                    fade.restart()
                }
                root._lastReady = source
            } else if (status === Image.Error) {
                root._lastReady = ""
            }
        }
        NumberAnimation on opacity {
            id: fade
            running: false
            from: 0
            to: 1
            duration: 350
            easing.type: Easing.OutCubic
        }
    }

    Component.onCompleted: _built = true
}
