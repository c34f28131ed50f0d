import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The backdrop of the sign-in screens: a blurred, tilted wall of the
// server's artwork, or three slowly drifting glows when there is none,
// under a dark vignette.
Item {
    id: backdrop
    property var artwork: []
    readonly property bool hasArtwork: artwork && artwork.length > 0

    clip: true

    Rectangle {
        anchors.fill: parent
        color: "#FF0B0809"
    }

    Loader {
        id: glowLayer
        anchors.fill: parent
        active: !backdrop.hasArtwork
        sourceComponent: AmbientGlow { objectName: "ambient-glow" }
    }

    Item {
        id: wallLayer
        anchors.fill: parent
        visible: backdrop.hasArtwork
        Loader {
            id: collage
            anchors.fill: parent
            active: backdrop.hasArtwork
            visible: false
            sourceComponent: Collage { artwork: backdrop.artwork }
        }
        GaussianBlur {
            anchors.fill: parent
            source: collage
            deviation: 8
            radius: 16
            samples: 33
        }
    }

    RadialGradient {
        anchors.fill: parent
        // Centred slightly above the middle, reaching 1.1 of the shorter side.
        horizontalOffset: 0
        verticalOffset: -0.1 * height / 2
        horizontalRadius: 1.1 * Math.min(width, height)
        verticalRadius: 1.1 * Math.min(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: "#99000000" }
            GradientStop { position: 1; color: "#E6070506" }
        }
    }

    // The poster wall: rows of eight 2:3 tiles, tilted, cut at the edges.
    component Collage: Item {
        id: wall
        property var artwork: []
        readonly property var tiles: SignInLook.collage(width, height, artwork.length)
        readonly property real tileHeight: tiles.length > 0 ? tiles[0].height : 0
        Item {
            width: wall.width
            height: Math.ceil(wall.tiles.length / 8) * wall.tileHeight
            rotation: -0.08 * 180 / Math.PI
            transformOrigin: Item.Center
            Repeater {
                model: wall.tiles
                ArtView {
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    path: wall.artwork[modelData.artwork]
                    artWidth: 342
                    seed: modelData.seed
                }
            }
        }
    }

    // Three soft glows drifting once every 24 s; still when the platform
    // asks for fewer animations.
    component AmbientGlow: Item {
        id: ambient
        property real t: 0
        // Whether the glows are moving now.
        readonly property bool drifting: drift.running && !drift.paused
        readonly property var glows: [
            { color: "#66FFB53D", clear: "#00FFB53D", size: 900 },
            { color: "#4DFF5A36", clear: "#00FF5A36", size: 800 },
            { color: "#33FF4F9A", clear: "#00FF4F9A", size: 620 }
        ]
        NumberAnimation on t {
            id: drift
            from: 0
            to: 1
            duration: 24000
            loops: Animation.Infinite
            running: false
        }
        function follow() {
            if (SignInLook.reduceMotion()) {
                if (drift.running && !drift.paused)
                    drift.pause()
            } else if (drift.paused) {
                drift.resume()
            } else if (!drift.running) {
                drift.from = ambient.t
                drift.to = ambient.t + 1
                drift.start()
            }
        }
        onWidthChanged: follow()
        onHeightChanged: follow()
        onVisibleChanged: follow()
        Component.onCompleted: follow()
        Repeater {
            model: 3
            Item {
                readonly property var g: ambient.glows[index]
                readonly property point at: SignInLook.glowAt(index, ambient.t % 1)
                width: g.size
                height: g.size
                x: (ambient.width - width) * (at.x + 1) / 2
                y: (ambient.height - height) * (at.y + 1) / 2
                RadialGradient {
                    anchors.fill: parent
                    // Transparent at the rim of the disc, not at the corners.
                    horizontalRadius: width / 2
                    verticalRadius: height / 2
                    gradient: Gradient {
                        GradientStop { position: 0; color: g.color }
                        GradientStop { position: 1; color: g.clear }
                    }
                }
            }
        }
    }
}
