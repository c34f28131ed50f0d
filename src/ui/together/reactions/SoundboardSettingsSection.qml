import QtQuick
import QtQuick.Controls
import Ombla

// What this user hears of the soundboard: the mode, the clip volume,
// whether the film dips while a clip plays, and the airhorn. Nothing at
// all when the server has the soundboard switched off.
Column {
    id: root
    objectName: "soundboard-settings"
    EntryWatch { id: flags; entry: "featureFlagsProvider" }
    EntryWatch { id: prefs; entry: "soundboardPrefsProvider" }
    readonly property bool enabledByServer: flags.hasValue ? flags.value.soundboard : false
    readonly property string mode: prefs.hasValue ? prefs.value.mode : "on"
    visible: enabledByServer
    height: enabledByServer ? implicitHeight : 0
    // Headed and paneled as the settings page's titled sections are.
    spacing: 8

    Label {
        text: "WATCH TOGETHER"
        textFormat: Text.PlainText
        color: "#FF857B77"
        font.pixelSize: 12
        font.letterSpacing: 1.2
        font.weight: 600
    }
    Rectangle {
        width: root.width
        height: rows.implicitHeight
        radius: 10
        color: Theme.surfaceHigh
        Column {
            id: rows
            width: parent.width
            SettingsTile {
                width: parent.width
                icon: "volume_up"
                title: "Soundboard"
                subtitle: "Sounds people play in Watch Together. Only you are affected."
                trailing: Component {
                    SegmentedChoice {
                        objectName: "soundboard-mode"
                        keyPrefix: "soundboard-mode"
                        choices: ReactionViews.soundModes().map(function(m) {
                            return { value: m.mode, label: m.label }
                        })
                        value: root.mode
                        onPicked: function(v) { if (prefs.holder) prefs.holder.setMode(v) }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider; visible: root.mode !== "off" }
            SettingsTile {
                width: parent.width
                visible: root.mode !== "off"
                icon: "graphic_eq"
                title: "Soundboard volume"
                trailing: Component {
                    Slider {
                        objectName: "soundboard-volume"
                        width: 200
                        from: 0
                        to: 1
                        value: prefs.hasValue ? prefs.value.volume : 0.8
                        onMoved: if (prefs.holder) prefs.holder.setVolume(value)
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider; visible: root.mode !== "off" }
            SettingsTile {
                width: parent.width
                visible: root.mode !== "off"
                icon: "movie"
                title: "Don't duck the movie"
                subtitle: "Normally the movie dips a little while a sound plays."
                trailing: Component {
                    Switch {
                        objectName: "no-duck-switch"
                        checked: prefs.hasValue ? prefs.value.noDuck : false
                        onToggled: if (prefs.holder) prefs.holder.setNoDuck(checked)
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider; visible: root.mode !== "off" }
            SettingsTile {
                width: parent.width
                visible: root.mode !== "off"
                icon: "campaign"
                title: "Airhorn 📣"
                subtitle: "Off unless you really want it."
                trailing: Component {
                    Switch {
                        objectName: "airhorn-switch"
                        checked: prefs.hasValue ? prefs.value.airhorn : false
                        onToggled: if (prefs.holder) prefs.holder.setAirhorn(checked)
                    }
                }
            }
        }
    }
}
