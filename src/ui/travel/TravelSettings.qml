import QtQuick
import QtQuick.Controls
import Ombla

// The settings section "Travel Box and devices": the trip's box and how it
// is reached (only with a trip pass), signing in another device, and the
// LAN share switches on a server that offers them.
Column {
    id: section
    objectName: "travel-settings"
    // The settings page: its snack bar shows what adding an address did.
    property Item page: null
    property bool _shown: true
    width: parent ? parent.width : 600

    Component.onDestruction: _shown = false

    BoxLinkView { id: link }
    EntryWatch { id: linkDialogs; entry: "linkDialogsProvider" }

    function _addAddress() {
        const dialog = addressDialog.createObject(section)
        dialog.answered.connect(function(text) {
            if (text === undefined || !section._shown)
                return
            link.addAddress(text).then(function(sentence) {
                if (section._shown && section.page && section.page.snackHost)
                    section.page.snackHost.show(sentence)
            })
        })
        dialog.open()
    }

    Component {
        id: addressDialog
        BoxAddressDialog {}
    }

    SettingsTile {
        objectName: "travel-box-status"
        visible: link.hasPass
        width: section.width
        icon: "luggage"
        iconColor: link.reachable ? "#FF6FF0D2" : "#FFB8AFAA"
        title: link.boxTitle
        subtitle: link.address !== "" ? link.status + "\n" + link.address : link.status
        trailing: Component {
            Button {
                objectName: "travel-look-again"
                text: "Look again"
                flat: true
                onClicked: link.lookAgain()
            }
        }
    }
    Rectangle { visible: link.hasPass; width: section.width; height: 1; color: Theme.divider }
    SettingsTile {
        objectName: "prefer-home"
        visible: link.hasPass
        width: section.width
        icon: "home"
        title: "Use home instead"
        subtitle: "For watching with someone who is not on the trip. Needs internet."
        trailing: Component {
            Switch {
                objectName: "prefer-home-switch"
                checked: link.preferHome
                onToggled: link.setPreferHome(checked)
            }
        }
    }
    Rectangle { visible: link.hasPass; width: section.width; height: 1; color: Theme.divider }
    SettingsTile {
        objectName: "travel-add-address"
        visible: link.hasPass
        width: section.width
        icon: "edit_location"
        title: "Add the box by address"
        subtitle: "If Ombla can't find it, type the address the box shows, like 192.168.8.20:8443."
        tapAction: section._addAddress
    }
    Rectangle { visible: link.hasPass; width: section.width; height: 1; color: Theme.divider }
    SettingsTile {
        objectName: "approve-device"
        width: section.width
        icon: "devices"
        title: "Sign in another device"
        subtitle: "Type the code it shows. It signs in as you, no password needed."
        tapAction: function() { if (linkDialogs.holder) linkDialogs.holder.openApprove() }
    }
    Rectangle { visible: link.lanShare; width: section.width; height: 1; color: Theme.divider }
    Loader {
        objectName: "lan-share-tiles"
        active: link.lanShare
        visible: active
        width: section.width
        sourceComponent: LanShareTiles { width: section.width }
    }
}
