import QtQuick
import QtQuick.Controls
import Ombla

// The settings page's streaming block: what each network was judged, the
// test, the two switches and how the decision is made. Nothing at all for
// a server without streaming.
Column {
    id: block
    objectName: "streaming-settings"
    width: parent ? parent.width : 600
    visible: settings.shown
    height: visible ? implicitHeight : 0
    padding: 16
    spacing: 12

    StreamingSettingsState { id: settings }

    // The sheets of the streaming views live on the host around the pages.
    function _sheets() {
        var p = block.parent
        while (p) {
            if (p.streamingSheets !== undefined)
                return p.streamingSheets
            p = p.parent
        }
        return null
    }
    function openTest() {
        var host = _sheets()
        if (host)
            host.showTest()
    }

    Item {
        width: block.width - 2 * block.padding
        height: testButton.implicitHeight
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            KitIcon { name: "bolt"; size: 22; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            Label {
                text: "Streaming"
                color: "#FFF4EEEB"
                font.pixelSize: 17
                font.weight: 600
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        SecondaryButton {
            id: testButton
            objectName: "streaming-test"
            anchors.right: parent.right
            compact: true
            label: settings.button
            action: settings.buttonEnabled ? function() { block.openTest() } : null
        }
    }
    Text {
        width: block.width - 2 * block.padding
        text: "Start watching while it downloads, when your connection allows."
        textFormat: Text.PlainText
        color: "#FF9C928D"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    StreamingNetworkRow {
        objectName: "streaming-home"
        width: block.width - 2 * block.padding
        row: settings.homeRow
    }
    StreamingNetworkRow {
        objectName: "streaming-away"
        width: block.width - 2 * block.padding
        row: settings.awayRow
    }
    Rectangle {
        objectName: "streaming-note"
        visible: settings.note !== ""
        width: block.width - 2 * block.padding
        height: visible ? noteText.implicitHeight + 20 : 0
        radius: 8
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
        Text {
            id: noteText
            x: 12
            y: 10
            width: parent.width - 56
            text: settings.note
            textFormat: Text.PlainText
            color: "#FFF4EEEB"
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        KitIconButton {
            objectName: "streaming-note-close"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            action: function() { settings.dismissNote() }
        }
    }
    StreamingSwitchRow {
        objectName: "stream-when-possible"
        visible: settings.streamSwitch
        width: block.width - 2 * block.padding
        title: "Stream when possible"
        subtitle: "Shows Stream on titles your connection covers. Downloading stays the default."
        value: settings.streamWhenPossible
        changedAction: function(on) { settings.setStreamWhenPossible(on) }
    }
    StreamingSwitchRow {
        objectName: "background-tests"
        visible: settings.backgroundSwitch
        width: block.width - 2 * block.padding
        title: "Re-test quietly in the background"
        subtitle: "At startup and now and then, with a little data (under 40 MB a day), so evenings and daytimes both count. Never while you watch or download."
        value: settings.backgroundOn
        changedAction: function(on) { settings.setBackground(on) }
    }
    HowWeDecide {
        objectName: "how-we-decide"
        width: block.width - 2 * block.padding
        texts: settings.decide
    }
}
