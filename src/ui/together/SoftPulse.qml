import QtQuick
import Ombla

// A presence avatar in the slow breathing glow: how the invitation shows
// the person who invites.
PresenceBreathing {
    property alias user: avatar.user
    property alias online: avatar.online
    property alias size: avatar.size
    PresenceAvatar { id: avatar }
}
