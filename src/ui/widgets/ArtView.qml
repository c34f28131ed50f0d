import QtQuick
import Ombla

// One artwork over its placeholder. The picture keeps the previous one on
// screen while a new one loads; one that arrives after the first build
// fades in, one the cache has at once shows at once. With a radius the view
// has rounded corners that it cuts itself: its placeholder and pictures
// draw themselves rounded, so nothing around them needs a clip.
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
    property real radius: 0

    readonly property url source: Art.source(path, artWidth)
    // The art provider answers a picture it cannot have with an empty one:
    // ready, but with nothing to draw. That is no art, like an error.
    readonly property bool loaded: shown.status === Image.Ready && shown.implicitWidth > 0
    readonly property bool failed: shown.status === Image.Error
                                   || (shown.status === Image.Ready && shown.implicitWidth <= 0)

    property bool _built: false
    // The last picture that was ready, shown only while its successor loads.
    property url _lastReady: ""

    ArtPlaceholder {
        anchors.fill: parent
        label: root.showLabel ? root.label : ""
        seed: Art.placeholderSeed(root.seed, root.label, root.path)
        radius: root.radius
    }

    // The previous picture, held until the new one is ready; it holds no
    // picture otherwise. It is made the first time a picture is replaced:
    // most views never change their picture, and a page of posters would
    // otherwise make one more image per poster.
    property Item _previous: null
    Component {
        id: previousPicture
        Image {
            anchors.fill: parent
            source: shown.status === Image.Loading && root._lastReady != "" ? root._lastReady : ""
            visible: source != ""
            fillMode: root.fit
            horizontalAlignment: root.horizontalAlignment
            verticalAlignment: root.verticalAlignment
        }
    }
    // Made after the picture, it stays under it by `z` (the picture's is 1).
    onSourceChanged: {
        if (_previous || _lastReady == "")
            return
        _previous = previousPicture.createObject(root)
        if (_rounded)
            _roundedPrevious = Art.roundPicture(_previous, radius)
    }

    // With a radius, each picture is drawn by a rounded picture in its
    // place, and the image itself only loads. It is made when the first
    // picture is ready (before that the image draws nothing), so a page
    // of cards makes none of them in the frame it opens with.
    property Item _rounded: null
    property Item _roundedPrevious: null
    function _round() {
        if (!_rounded && radius > 0 && loaded)
            _rounded = Art.roundPicture(shown, radius)
    }
    onRadiusChanged: {
        _round()
        if (_rounded)
            _rounded.radius = radius
        if (_roundedPrevious)
            _roundedPrevious.radius = radius
    }

    Image {
        id: shown
        objectName: "artPicture"
        anchors.fill: parent
        z: 1
        source: root.source
        asynchronous: true
        fillMode: root.fit
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        // Shown by what it draws (nothing while it loads or when it has no
        // picture), never by `visible`: inside a hidden effect source (a
        // poster masked to its rounded box) an item shown after the
        // source's first frame stays undrawn, so a late picture never
        // replaced the placeholder.
        opacity: 1
        NumberAnimation on opacity {
            id: fade
            running: false
            from: 0
            to: 1
            duration: 350
            easing.type: Easing.OutCubic
        }
    }

    onLoadedChanged: {
        if (loaded) {
            _round()
            if (_built)
                fade.restart()
            _lastReady = shown.source
        }
    }
    onFailedChanged: if (failed) _lastReady = ""

    Component.onCompleted: _built = true
}
