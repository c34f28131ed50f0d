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
    spacing: 0

    Text {
        visible: root.enabledByServer
        leftPadding: 16
        bottomPadding: 6
        text: "WATCH TOGETHER"
        textFormat: Text.PlainText
        color: "#8CFFFFFF"
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 1
    }
    SettingsTile {
        width: root.width
        visible: root.enabledByServer
        icon: "volume_up"
        title: "Soundboard"
        subtitle: "Sounds people play in Watch Together. Only you are affected."
        trailing: Component {
            Row {
                objectName: "soundboard-mode"
                spacing: 0
                Repeater {
                    model: ReactionViews.soundModes()
                    delegate: Button {
                        required property var modelData
                        objectName: "soundboard-mode-" + modelData.mode
                        text: modelData.label
                        checkable: true
                        checked: root.mode === modelData.mode
                        onClicked: if (prefs.holder) prefs.holder.setMode(modelData.mode)
                    }
                }
            }
        }
    }
    SettingsTile {
        width: root.width
        visible: root.enabledByServer && root.mode !== "off"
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
    SettingsTile {
        width: root.width
        visible: root.enabledByServer && root.mode !== "off"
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
    SettingsTile {
        width: root.width
        visible: root.enabledByServer && root.mode !== "off"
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
