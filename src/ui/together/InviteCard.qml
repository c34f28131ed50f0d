import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// Who invites the user to what, with Join and "Not now". The sentence is
// rich text built from escaped names, so a name is shown as it was typed.
Item {
    id: card
    property var session: null
    // Opens the lobby after a join that answered a session.
    property QtObject host: null

    readonly property var title: session && session.title !== undefined ? session.title : null
    readonly property string episodeLine: InviteViewRules.episodeLine(session)
    readonly property bool joining: joiner.joining

    width: 380
    height: body.implicitHeight + 28

    InviteJoin {
        id: joiner
        host: card.host
    }

    RectangularGlow {
        anchors.fill: panel
        glowRadius: 18
        spread: 0.1
        cornerRadius: panel.radius + glowRadius
        color: "#80000000"
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 16
        color: "#F21A1516"
        border.width: 1
        border.color: "#1FFFFFFF"
    }

    Row {
        id: body
        x: 14
        y: 14
        width: card.width - 28
        spacing: 14

        Item {
            width: 70
            height: 105
            ArtView {
                id: poster
                objectName: "invite-poster"
                anchors.fill: parent
                path: card.title && card.title.poster !== undefined ? card.title.poster : ""
                artWidth: 185
                label: card.title ? card.title.name : "something"
                showLabel: true
                seed: card.title ? card.title.id : undefined
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle { width: poster.width; height: poster.height; radius: 8 }
                }
            }
        }

        Column {
            width: body.width - 70 - body.spacing
            spacing: 8
            Row {
                spacing: 8
                SoftPulse {
                    objectName: "invite-host-avatar"
                    user: card.session ? card.session.host : null
                    online: true
                    size: 30
                }
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "people"
                    size: 18
                    color: "#FFFFB3C1"
                }
            }
            // A read-only text edit: it draws the same rich text and can
            // tell which characters it shows.
            TextEdit {
                objectName: "invite-sentence"
                width: parent.width
                readOnly: true
                selectByMouse: false
                activeFocusOnPress: false
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                text: InviteViewRules.sentence(card.session)
                color: "white"
                font.pixelSize: 15
            }
            Text {
                objectName: "invite-episode"
                visible: card.episodeLine !== ""
                width: parent.width
                text: card.episodeLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FF9A9396"
                font.pixelSize: 12
            }
            Row {
                spacing: 6
                PrimaryButton {
                    objectName: "invite-join"
                    compact: true
                    label: "Join"
                    icon: "play_arrow"
                    action: card.joining || !card.session ? null : function() { joiner.join(card.session.id) }
                }
                OmblaButton {
                    objectName: "invite-not-now"
                    compact: true
                    label: "Not now"
                    fill: "transparent"
                    hoverFill: "#1FFFFFFF"
                    foreground: "#B3FFFFFF"
                    action: function() { if (card.session) joiner.decline(card.session.id) }
                }
            }
        }
    }
}
