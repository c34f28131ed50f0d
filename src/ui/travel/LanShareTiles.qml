import QtQuick
import QtQuick.Controls
import Ombla

// The LAN share's two switches. The connections switch works only while
// the share is on, and keeps its position while it is off.
Column {
    id: tiles
    width: parent ? parent.width : 600

    LanShareTilesState { id: share }

    SettingsTile {
        objectName: "lan-share"
        width: tiles.width
        icon: "wifi_tethering"
        title: "Share downloads on this network"
        subtitle: "Your Apple TV and your other devices here play them from this computer."
        trailing: Component {
            Switch {
                objectName: "lan-share-switch"
                checked: share.enabled
                onToggled: share.setEnabled(checked)
            }
        }
    }
    Rectangle { width: tiles.width; height: 1; color: Theme.divider }
    SettingsTile {
        objectName: "lan-share-connections"
        width: tiles.width
        icon: "people"
        title: "Let my connections play them"
        subtitle: "People who can see your downloads, on the same network."
        trailing: Component {
            Switch {
                objectName: "lan-share-connections-switch"
                enabled: share.enabled
                checked: share.connections
                onToggled: share.setConnections(checked)
            }
        }
    }
}
