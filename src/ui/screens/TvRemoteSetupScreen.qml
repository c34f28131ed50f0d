import QtQuick
import Ombla

// Teaches the TV the buttons of a remote whose keys the standard table
// does not cover: pick an action, then press the button.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "TvRemoteSetupScreen"

    TvRemoteSetupState { id: facts }

    Flickable {
        id: view
        anchors.fill: parent
        contentHeight: page.implicitHeight + 24 + 114
        clip: true

        Column {
            id: page
            // The margins sit inside the view, so a focused row's ring and
            // glow are not clipped at its edges.
            x: 96
            y: 24
            width: view.width - 192
            spacing: 16

            Text {
                text: "Remote setup"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 56
                font.weight: Font.Bold
            }
            Text {
                objectName: "tv-remote-setup-hint"
                width: parent.width
                text: facts.hint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: facts.waiting ? "#FFB53D" : "#B8AFAA"
                font.pixelSize: 30
            }
            // A fixed count of rows that read their facts: the rows stay (and
            // keep the focus) while their keys and labels change.
            Repeater {
                model: facts.rows.length
                TvSettingsRow {
                    readonly property var entry: facts.rows[index]
                    objectName: "tv-learn-" + entry.name
                    icon: "radio_button_checked"
                    title: entry.label
                    subtitle: entry.keys === "" ? " " : entry.keys
                    trailing: entry.trailing
                    autofocus: index === 0
                    revealAt: 0.4
                    onSelected: facts.learn(entry.name)
                }
            }
            Item { width: 1; height: 8 }
            TvButton {
                objectName: "tv-remote-reset"
                text: "Reset to the standard buttons"
                icon: "restart_alt"
                revealAt: 0.6
                onSelected: facts.reset()
            }
        }
    }
}
