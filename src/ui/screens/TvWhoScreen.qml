import QtQuick
import Ombla

// Who's watching: a tile per couch profile; one person picks themselves, or
// several pick everyone on the couch and start together.
Rectangle {
    id: screen
    property var route: ({})
    property var router: null
    color: "black"

    readonly property alias who: who
    TvWhoState { id: who }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 160)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: scroller.width
            y: Math.max(80, (scroller.height - implicitHeight) / 2)
            spacing: 36

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: who.several ? "Who is on the couch?" : "Who's watching?"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 64
                font.weight: Font.Bold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: who.several ? "Pick everyone watching. Each of you keeps your own progress."
                                  : "Pick yourself to see your own shows and progress."
                textFormat: Text.PlainText
                color: "#B8AFAA"
                font.pixelSize: 30
            }

            Flow {
                id: tiles
                width: Math.min(parent.width - 192, implicitTiles * 300)
                readonly property int implicitTiles: who.profileKeys.length + (who.several ? 0 : 1)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 40
                Repeater {
                    model: who.profileKeys
                    TvProfileTile {
                        required property string modelData
                        required property int index
                        readonly property var facts: who.profiles[index] || ({})
                        objectName: "tv-profile-" + modelData
                        name: facts.name || ""
                        avatar: facts.avatar || ""
                        locked: facts.locked === true
                        picked: facts.picked === true
                        badge: facts.badge || 0
                        autofocus: index === 0
                        onSelected: who.pick(modelData)
                    }
                }
                TvProfileTile {
                    objectName: "tv-profile-add"
                    visible: !who.several
                    name: "Add someone"
                    icon: "person_add"
                    autofocus: who.profileKeys.length === 0
                    onSelected: who.addSomeone()
                }
            }

            Row {
                visible: who.inviteButtons.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20
                Repeater {
                    model: who.inviteButtons
                    TvButton {
                        required property var modelData
                        objectName: "tv-who-invite-" + modelData.key
                        compact: true
                        text: modelData.label
                        icon: modelData.isDate ? "event_available" : "people"
                        onSelected: who.acceptInvite(modelData.key)
                    }
                }
            }

            Text {
                objectName: "tv-who-error"
                visible: who.error !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                text: who.error
                textFormat: Text.PlainText
                color: "#FF5A5F"
                font.pixelSize: 30
            }

            Row {
                visible: who.canSwitchMode
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                TvButton {
                    objectName: "tv-who-start"
                    visible: who.several && who.picked.length > 0
                    primary: true
                    icon: "play_arrow"
                    text: "Start watching"
                    onSelected: who.startWatching()
                }
                TvButton {
                    objectName: "tv-who-several"
                    compact: true
                    icon: who.several ? "person" : "people"
                    text: who.several ? "Just one of us" : "Several of us"
                    onSelected: who.switchMode()
                }
            }
        }
    }
}
