import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// "Pick tonight's movie": a full-window reel of Our List's posters that
// speeds off, slows down over 4.6 s and settles on a random title, then a
// burst of confetti, the pick's art behind everything and what to do with
// it. show(items) opens it with the whole list, taken once. Space or Enter
// spins again, Escape closes.
Popup {
    id: picker
    // Where the picker was opened from: its router takes the pick's paths.
    property Item opener: null
    readonly property alias reel: reelState
    // Off, the spin and the flourish wait for their progress to be set
    // (tests drive them frame by frame).
    property bool animated: true

    function show(items) {
        reelState.items = items
        open()
    }
    function _go(path) {
        var router = CardRules.lookUp(opener ? opener : picker.contentItem, "router")
        close()
        if (router)
            router.push(path)
    }
    function _download() {
        reelState.download().then(function(message) {
            if (message && message.text)
                snack.show(message.text, message.durationMs)
        })
    }

    objectName: "tonight-picker"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 1440
    height: parent ? parent.height : 900
    modal: true
    dim: false
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 1.04; to: 1; duration: 240; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 380; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 1; to: 1.04; duration: 380; easing.type: Easing.OutCubic }
    }
    // The first spin waits for the picker's first frame.
    property bool _firstSpinDue: false
    onAboutToShow: _firstSpinDue = true
    onOpened: keys.forceActiveFocus()
    onClosed: {
        _firstSpinDue = false
        spinning.stop()
        flourishing.stop()
        reelState.reset()
    }
    Connections {
        target: picker._firstSpinDue && picker.contentItem.Window.window ? picker.contentItem.Window.window : null
        function onFrameSwapped() {
            if (!picker._firstSpinDue)
                return
            picker._firstSpinDue = false
            if (picker.visible)
                reelState.spin()
        }
    }

    TonightPickerModel {
        id: reelState
        reach: area.geo.reach
        onSpinStarted: {
            flourishing.stop()
            if (picker.animated)
                spinning.restart()
        }
        onSpinLanded: if (picker.animated) flourishing.restart()
    }
    NumberAnimation {
        id: spinning
        target: reelState
        property: "spinProgress"
        from: 0
        to: 1
        duration: 4600
    }
    NumberAnimation {
        id: flourishing
        target: reelState
        property: "flourish"
        from: 0
        to: 1
        duration: 1900
    }

    // Drawn only under the landed pick's backdrop: until then the ground
    // below holds its colour.
    background: Rectangle { color: "#FA0B0809"; visible: backdrop.visible }

    // The held titles' poster faces (the art, rounded, over its shadow),
    // each drawn into a texture of the poster's size once while the picker
    // is open, and again only when its picture arrives or its title
    // changes. A slot shows its title's texture: a running reel's slots
    // take other titles many times a second, and drawing each one's
    // rounded art anew (into a texture of its own, then masked) cost more
    // than the rest of the frame. The faces are shown, so that their own
    // rounded layers draw; each texture hides its face from the screen.
    Item {
        Repeater {
            id: faceTextures
            model: picker.visible ? reelState.faces.length : 0
            delegate: Item {
                required property int index
                readonly property alias texture: texture
                ShaderEffectSource {
                    id: texture
                    visible: false
                    sourceItem: face
                    hideSource: true
                }
                TonightReelFace {
                    id: face
                    item: {
                        // Again when the pool changes.
                        reelState.poolSize
                        reelState.onlyBoth
                        const at = reelState.faces[index]
                        return at !== undefined ? reelState.itemAt(at) : null
                    }
                    posterWidth: area.geo.posterWidth
                    posterHeight: area.geo.posterHeight
                }
            }
        }
    }

    contentItem: Item {
        id: keys
        focus: true
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                reelState.spin()
                event.accepted = true
            }
        }

        // The pick's art behind everything, blurred at an eighth of the
        // size and drawn eight times as large: the same sigma of 40 for a
        // 128th of the work, done once per picture (at the landing, whose
        // frame it held up); a blur that wide leaves no detail that the
        // smaller picture would lose.
        Item {
            id: backdrop
            objectName: "tonight-backdrop"
            anchors.fill: parent
            visible: reelState.landed >= 0 && opacity > 0
            opacity: 0.5 * reelState.backdropFade
            readonly property var title: reelState.landedItem ? reelState.landedItem.title : null
            Item {
                width: parent.width / 8
                height: parent.height / 8
                transformOrigin: Item.TopLeft
                scale: 8
                ArtView {
                    id: backArt
                    anchors.fill: parent
                    visible: false
                    artWidth: 780
                    // The spin's target from its start: hidden until the
                    // landing, the picture is there by then and shows at
                    // once, blurred once.
                    path: reelState.landingBackdrop
                    seed: backdrop.title ? backdrop.title.id : undefined
                }
                GaussianBlur {
                    anchors.fill: parent
                    source: backArt
                    deviation: 5
                    radius: 15
                    samples: 31
                    cached: true
                }
            }
        }
        // Both worked out once per window size, not every frame of a spin,
        // at a quarter of the size and drawn four times as large: a
        // gradient that smooth loses nothing, and working one out across
        // the whole window held up the frame of the landing.
        Item {
            width: parent.width / 4
            height: parent.height / 4
            transformOrigin: Item.TopLeft
            scale: 4
            // Over the backdrop, the glow from the centre...
            RadialGradient {
                visible: backdrop.visible
                anchors.fill: parent
                cached: true
                horizontalRadius: 1.1 * Math.min(width, height)
                verticalRadius: horizontalRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: "#33FFB53D" }
                    GradientStop { position: 1; color: "#E60B0809" }
                }
            }
            // ...and with none, that glow laid over the picker's own colour
            // (#FA0B0809) beforehand: one layer across the window on each
            // frame instead of two.
            RadialGradient {
                visible: !backdrop.visible
                anchors.fill: parent
                cached: true
                horizontalRadius: 1.1 * Math.min(width, height)
                verticalRadius: horizontalRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: "#FB3D2B14" }
                    GradientStop { position: 1; color: "#FF0B0809" }
                }
            }
        }

        Item {
            id: page
            readonly property real gutter: Theme.pageGutter(picker.width)
            anchors.fill: parent
            anchors.leftMargin: gutter
            anchors.rightMargin: gutter
            anchors.topMargin: 24
            anchors.bottomMargin: 28

            Item {
                id: header
                width: parent.width
                height: 40
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "casino"
                        size: 28
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Pick tonight's movie"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 28
                        font.weight: Font.Black
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    TonightBothSwitch {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: reelState.switchShown
                        enabled: !reelState.spinning
                        on: reelState.onlyBoth
                        label: reelState.switchLabel
                        onTapped: reelState.setOnlyBoth(!reelState.onlyBoth)
                    }
                    CircleIconButton {
                        objectName: "tonight-picker-close"
                        size: 40
                        icon: "close"
                        tooltip: "Close (Esc)"
                        action: function() { picker.close() }
                    }
                }
            }

            Item {
                id: area
                objectName: "tonight-reel"
                y: header.height + 12
                width: parent.width
                height: panel.y - 18 - y
                readonly property var geo: TonightReelRules.geometry(width, height)
                readonly property real blur: TonightReelRules.blur(reelState.velocity)

                Text {
                    objectName: "tonight-reel-empty"
                    anchors.centerIn: parent
                    visible: reelState.poolSize === 0
                    text: "Nothing to spin yet."
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 17
                }

                // The strip reaches past the gutters to the window's edges,
                // so its motion blur holds the outer posters too.
                Item {
                    id: strip
                    objectName: "tonight-reel-strip"
                    visible: reelState.poolSize > 0
                    x: -page.gutter
                    width: area.width + 2 * page.gutter
                    height: area.height

                    Repeater {
                        model: reelState.poolSize > 0 ? TonightReelRules.windowSize(area.geo.reach) : 0
                        delegate: Item {
                            id: slotView
                            required property int index
                            readonly property int slot: TonightReelRules.slotFor(index, reelState.position, area.geo.reach)
                            readonly property var look: TonightReelRules.look(slot - reelState.position, area.geo.spacing,
                                                                              reelState.landed >= 0, reelState.pop)
                            objectName: "reel-" + slot
                            x: (strip.width - width) / 2
                            y: (strip.height - height) / 2
                            z: look.z
                            width: area.geo.posterWidth
                            height: area.geo.posterHeight
                            opacity: look.opacity
                            transform: [
                                DepthTurn {
                                    angle: slotView.look.angle
                                    axis: Qt.vector3d(0, 1, 0)
                                    origin: Qt.point(slotView.width / 2, slotView.height / 2)
                                    depth: 0.0011
                                },
                                Scale {
                                    origin.x: slotView.width / 2
                                    origin.y: slotView.height / 2
                                    xScale: slotView.look.scale
                                    yScale: slotView.look.scale
                                },
                                Translate { x: slotView.look.offset }
                            ]
                            TonightReelPoster {
                                anchors.fill: parent
                                item: {
                                    // Again when the pool changes.
                                    reelState.poolSize
                                    reelState.onlyBoth
                                    return reelState.itemAt(slotView.slot)
                                }
                                glow: slotView.look.glow
                                dimmed: slotView.look.dimmed
                                face: {
                                    faceTextures.count
                                    reelState.faces
                                    const k = reelState.faceFor(slotView.slot)
                                    const holder = k >= 0 ? faceTextures.itemAt(k) : null
                                    return holder ? holder.texture : null
                                }
                            }
                        }
                    }
                }

                // Blurred along the reel while it runs fast.
                TonightReelBlur {
                    objectName: "tonight-reel-motion"
                    source: strip
                    sigma: area.blur
                }
                TonightReelPointer {
                    id: pointer
                    objectName: "tonight-reel-pointer"
                    visible: reelState.poolSize > 0
                    width: implicitWidth
                    height: implicitHeight
                    x: (area.width - width) / 2
                    y: (area.height - area.geo.posterHeight) / 2 - 30 - margin
                    color: Theme.accent
                    transform: Rotation {
                        origin.x: pointer.width / 2
                        origin.y: pointer.margin
                        angle: TonightReelRules.pointerSwing(reelState.position, reelState.velocity)
                    }
                }
                TonightReelConfetti {
                    objectName: "tonight-reel-confetti"
                    x: -page.gutter
                    width: strip.width
                    height: area.height
                    visible: reelState.landed >= 0
                    progress: reelState.flourish
                    burst: reelState.burst
                    posterHeight: area.geo.posterHeight
                    accent: Theme.accent
                }
            }

            Item {
                id: panel
                width: parent.width
                height: 212
                y: parent.height - height
                Item {
                    readonly property bool current: reelState.landed < 0
                    objectName: "spinning"
                    width: parent.width
                    height: parent.height
                    visible: opacity > 0
                    opacity: current ? 1 : 0
                    y: current ? 0 : 0.18 * height
                    Behavior on opacity { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
                    Behavior on y { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Spinning…"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 34
                            font.weight: Font.Black
                        }
                        Text {
                            objectName: "tonight-shuffling"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: reelState.shufflingLine
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 16
                        }
                    }
                }
                TonightPickInfo {
                    readonly property bool current: reelState.landed >= 0
                    width: parent.width
                    height: parent.height
                    visible: opacity > 0
                    opacity: current ? 1 : 0
                    y: current ? 0 : 0.18 * height
                    Behavior on opacity { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
                    Behavior on y { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
                    reel: reelState
                    onGo: function(path) { picker._go(path) }
                    onDownload: picker._download()
                }
            }
        }

        SnackHost { id: snack }
    }
}
