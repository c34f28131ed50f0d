import QtQuick
import Ombla

// The admin page "Updates": for the owner the server's own update card
// and the app versions out there; other admins only learn that it is the
// owner's.
Column {
    id: page
    objectName: "updates-page"
    spacing: 16

    EntryWatch { id: perms; entry: "permissionsProvider" }
    readonly property bool owner: perms.hasValue && perms.value.owner

    AdminPageHeader {
        width: page.width
        title: "Updates"
        subtitle: page.owner ? "The Ombla server and the app versions out there." : ""
    }
    Text {
        objectName: "updates-owner-only"
        visible: perms.hasValue && !page.owner
        text: "Only the owner can update the server."
        color: "#FFB8AFAA"
        font.pixelSize: 15
    }
    Loader {
        width: page.width
        active: page.owner
        sourceComponent: Component {
            Column {
                spacing: 16
                ServerUpdateCard { width: parent.width }
                AppVersionsCard { width: parent.width }
            }
        }
    }
}
