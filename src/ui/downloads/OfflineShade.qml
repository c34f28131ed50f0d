import QtQuick
import Ombla

// Lies over a card's picture: offline it dims the titles without a
// download and tags them, online it tags the titles the server has lost.
// It watches the online flag and only its own title's membership among the
// downloaded titles, so another title's progress never rebuilds it.
Item {
    id: shade
    property var titleId: 0
    property bool unavailable: false
    property bool compact: false
    property bool showDownloadedTag: true
    default property alias content: picture.data
    // How often a watched input told the shade something new.
    property int builds: 0

    readonly property var look: ShadeRules.look(online.hasValue ? online.value : true,
                                                have.hasValue ? have.value : false,
                                                unavailable, showDownloadedTag)
    readonly property string tag: look.tag
    // The shade's strength follows its target over 450 ms, starting there.
    property real strength: look.shaded ? 1 : 0
    property bool _animate: false
    Behavior on strength {
        enabled: shade._animate
        NumberAnimation { duration: 450; easing.type: Easing.OutQuad }
    }

    EntryWatch {
        id: online
        entry: "onlineProvider"
        onUpdated: shade.builds++
    }
    EntryWatch {
        id: have
        entry: "titleDownloadedProvider"
        arg: shade.titleId
        onUpdated: shade.builds++
    }

    Item {
        id: picture
        objectName: "shadePicture"
        anchors.fill: parent
        layer.enabled: shade.strength > 0
        layer.effect: ShaderEffect {
            property matrix4x4 colorMatrix: ShadeRules.matrix(shade.strength)
            fragmentShader: "qrc:/shaders/offline_shade.frag.qsb"
        }
    }

    // The tag that was shown before a change, fading out under the new one.
    property var _leaving: ({tag: "", icon: "", text: "", color: "white"})
    ShadeTag {
        id: leavingView
        objectName: "shade-tag-leaving"
        visible: shade._leaving.tag !== "" && opacity > 0
        opacity: 0
        icon: shade._leaving.icon
        text: shade._leaving.text
        tint: shade._leaving.color
        compact: shade.compact
        maxWidth: shade.width - 16
        x: shade.compact ? shade.width - width - 8 : (shade.width - width) / 2
        y: shade.compact ? 8 : shade.height - height - 10
        NumberAnimation on opacity {
            id: leave
            running: false
            from: 1
            to: 0
            duration: 300
        }
    }
    ShadeTag {
        id: tagView
        objectName: "shade-tag-" + shade.tag
        visible: shade.tag !== ""
        icon: shade.look.icon
        text: shade.look.text
        tint: shade.look.color
        compact: shade.compact
        maxWidth: shade.width - 16
        x: shade.compact ? shade.width - width - 8 : (shade.width - width) / 2
        y: shade.compact ? 8 : shade.height - height - 10
        // A new tag fades in while growing to its full size.
        ParallelAnimation {
            id: arrive
            NumberAnimation { target: tagView; property: "opacity"; from: 0; to: 1; duration: 300 }
            NumberAnimation { target: tagView; property: "scale"; from: 0.85; to: 1; duration: 300 }
        }
    }
    property var _shown: look
    onLookChanged: {
        if (look.tag === _shown.tag) {
            _shown = look
            return
        }
        if (_animate) {
            _leaving = _shown
            leave.restart()
            if (look.tag !== "")
                arrive.restart()
        }
        _shown = look
    }
    Component.onCompleted: _animate = true
}
