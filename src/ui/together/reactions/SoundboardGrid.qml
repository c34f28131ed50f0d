import QtQuick
import QtQuick.Controls
import Ombla

// The soundboard over the video: recent sounds, then every pack's sounds.
// A press plays a sound for everyone; a right-click stars it.
Rectangle {
    id: root
    signal play(string soundId)
    signal close()
    objectName: "soundboard"
    width: 392
    height: Math.min(380, header.height + body.contentHeight + 28)
    radius: 14
    color: "#F2161012"
    border.color: "#1FFFFFFF"
    border.width: 1

    EntryWatch { id: packs; entry: "packsProvider" }
    EntryWatch { id: prefs; entry: "soundboardPrefsProvider" }
    readonly property var sections: ReactionViews.soundSections(packs.value, prefs.value)
    readonly property bool audible: prefs.hasValue ? prefs.value.audible : true
    readonly property bool muted: prefs.hasValue ? prefs.value.muted : false

    Row {
        id: header
        x: 14
        y: 10
        width: parent.width - 28
        height: 32
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "🔊 Sounds"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.bold: true
        }
        Text {
            objectName: "soundboard-muted-note"
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.audible
            text: "muted for you"
            textFormat: Text.PlainText
            color: "#99FFFFFF"
            font.pixelSize: 11
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        spacing: 4
        KitIconButton {
            objectName: "soundboard-mute"
            icon: root.muted ? "volume_off" : "volume_up"
            tooltip: root.muted ? "Unmute sounds" : "Mute sounds"
            action: function() { if (prefs.holder) prefs.holder.toggleMute() }
        }
        KitIconButton {
            objectName: "soundboard-close"
            icon: "close"
            tooltip: "Close (Esc)"
            action: function() { root.close() }
        }
    }
    Flickable {
        id: body
        x: 14
        y: header.y + header.height + 8
        width: parent.width - 28
        height: root.height - y - 12
        clip: true
        contentHeight: sectionsColumn.implicitHeight
        Column {
            id: sectionsColumn
            width: body.width
            spacing: 10
            Repeater {
                model: root.sections
                delegate: Column {
                    id: section
                    required property var modelData
                    width: sectionsColumn.width
                    spacing: 6
                    Text {
                        text: section.modelData.name.toUpperCase()
                        textFormat: Text.PlainText
                        color: "#8CFFFFFF"
                        font.pixelSize: 10
                        font.bold: true
                        font.letterSpacing: 1
                    }
                    Flow {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: section.modelData.sounds
                            delegate: SoundButton {
                                required property var modelData
                                objectName: (section.modelData.recent ? "recent-sound-" : "sound-") + modelData.id
                                soundId: modelData.id
                                name: modelData.name
                                emoji: modelData.emoji
                                starred: modelData.starred
                                tooltip: modelData.tooltip
                                onTapped: root.play(soundId)
                                onStar: if (prefs.holder) prefs.holder.toggleFavourite(soundId)
                            }
                        }
                    }
                }
            }
        }
    }
}
