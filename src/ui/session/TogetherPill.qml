import QtQuick
import Ombla

// Who is watching along, top right for the whole session: the other
// participants with their presence dots, and each couch (people sharing
// one screen) as a chip of its own below.
Column {
    id: root
    property var others: []
    // Ids of the people who count as online.
    property var onlineIds: []
    property var couches: []

    readonly property var loose: couches.length > 0 ? SessionViews.looseOf(others, couches) : others
    spacing: 8

    component Pill: Rectangle {
        id: pill
        property var people: []
        objectName: "together-pill"
        width: row.implicitWidth + 20
        height: row.implicitHeight + 12
        radius: 40
        color: "#B3000000"
        border.width: 1
        border.color: "#33FFFFFF"
        property real v: 0
        NumberAnimation on v { from: 0; to: 1; duration: 600; easing.type: Easing.OutBack }
        opacity: Math.max(0, Math.min(1, v))
        transform: Translate { x: 40 * (1 - pill.v) }
        Row {
            id: row
            x: 10
            y: 6
            Repeater {
                model: pill.people.slice(0, 3)
                delegate: Row {
                    required property var modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    PresenceAvatar {
                        objectName: "pill-avatar-" + modelData.id
                        user: modelData
                        size: 30
                        online: root.onlineIds.indexOf(modelData.id) >= 0
                    }
                    Item { width: 4; height: 1 }
                }
            }
            Item { width: 6; height: 1 }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "people"
                size: 16
                color: "#FFFFB3C1"
            }
            Item { width: 6; height: 1 }
            Text {
                objectName: "together-pill-text"
                anchors.verticalCenter: parent.verticalCenter
                text: SessionViews.pillLine(pill.people)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }

    Pill {
        anchors.right: parent.right
        visible: root.couches.length === 0 || root.loose.length > 0
        people: root.loose
    }
    Repeater {
        model: root.couches
        delegate: CouchChip {
            required property var modelData
            anchors.right: parent ? parent.right : undefined
            couch: modelData
            stackHeight: 30
        }
    }
}
