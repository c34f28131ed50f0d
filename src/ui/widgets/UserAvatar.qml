import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// A round avatar: a preset's gradient and icon, a photo from the server over
// the initials, or the initials alone.
Item {
    id: root
    property string name: ""
    property string avatar: ""
    property real size: 40
    // A picture address drawn in place of the avatar value, whatever its
    // form: a pack's picture may live at a full address of its own.
    property string picture: ""

    readonly property string kind: picture !== "" ? "photo" : KitRules.avatarKind(avatar)
    readonly property var preset: KitRules.avatarPreset(avatar)
    readonly property int photoWidth: KitRules.photoWidth(size)
    readonly property url photoSource: kind === "photo" ? Art.source(picture !== "" ? picture : avatar, photoWidth) : ""

    width: size
    height: size

    // Only the kind shown is made: lists of people hold many avatars, and
    // a photo's mask is costly to make even while hidden.
    Loader {
        anchors.fill: parent
        active: root.kind === "preset"
        sourceComponent: Item {
            // The kind and the preset follow a new value one after the other.
            objectName: root.preset ? "avatar-preset-" + root.preset.id : ""
            DiagonalDisc {
                anchors.fill: parent
                from: root.preset ? root.preset.from : "transparent"
                to: root.preset ? root.preset.to : "transparent"
            }
            KitIcon {
                anchors.centerIn: parent
                name: root.preset ? root.preset.icon : ""
                size: root.size * 0.55
                color: "white"
            }
        }
    }

    AvatarInitials {
        objectName: root.kind === "photo" ? "avatar-photo" : "avatar-initials"
        anchors.fill: parent
        visible: root.kind !== "preset"
        name: root.name
        size: root.size

        Loader {
            anchors.fill: parent
            active: root.kind === "photo"
            sourceComponent: Item {
                Image {
                    id: photo
                    objectName: "avatarPhoto"
                    anchors.fill: parent
                    source: root.photoSource
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    visible: false
                    // An empty answer (the server has no such picture) is no photo.
                    readonly property bool shown: status === Image.Ready && implicitWidth > 0
                    property url lastReady: ""
                    onShownChanged: if (shown) lastReady = source
                }
                // The old picture stays while a new one loads; a failed one draws
                // nothing over the initials.
                Image {
                    id: held
                    anchors.fill: parent
                    source: photo.status === Image.Loading ? photo.lastReady : ""
                    fillMode: Image.PreserveAspectCrop
                    visible: false
                    readonly property bool shown: status === Image.Ready && implicitWidth > 0
                }
                Rectangle {
                    id: circle
                    anchors.fill: parent
                    radius: width / 2
                    visible: false
                }
                OpacityMask {
                    objectName: "avatarPhotoMask"
                    anchors.fill: parent
                    visible: root.kind === "photo" && (photo.shown || held.shown)
                    source: photo.shown ? photo : held
                    maskSource: circle
                }
            }
        }
    }
}
