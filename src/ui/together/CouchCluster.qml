import QtQuick
import Ombla

// The people who share one screen: the lead's own seat first, the others
// on the couch beside it, and the couch's caption under them. Compact in
// the participant strip (small avatars, no names), full size among the
// lobby's big seats. Names are other people's text and stay plain.
Rectangle {
    id: root
    // A couch seat: leadId, name, people, label.
    property var couch: null
    // The lead's own seat view, made inside the cluster.
    property Component lead: null
    property real size: 56
    property bool compact: false

    readonly property var others: {
        var out = []
        var people = couch && couch.people ? couch.people : []
        for (var i = 0; i < people.length; ++i)
            if (people[i].id !== couch.leadId)
                out.push(people[i])
        return out
    }
    readonly property real padLeft: compact ? 8 : 14
    readonly property real padTop: compact ? 6 : 12
    readonly property real padRight: compact ? 10 : 18
    readonly property real padBottom: compact ? 6 : 12
    readonly property real personSize: compact ? size * 0.7 : size

    function shownName(u) { return u && u.name ? u.name : "Someone" }

    objectName: "couch-cluster-" + (couch ? couch.leadId : 0)
    width: content.width + padLeft + padRight
    height: content.height + padTop + padBottom
    radius: compact ? 18 : 28
    color: "#14FFFFFF"
    border.width: 1
    border.color: "#2EFFFFFF"

    Column {
        id: content
        x: root.padLeft
        y: root.padTop
        spacing: root.compact ? 2 : 6
        Row {
            id: seatsRow
            Loader {
                objectName: "couch-lead"
                sourceComponent: root.lead
            }
            Repeater {
                model: root.others
                delegate: Column {
                    required property var modelData
                    objectName: "couch-person-" + modelData.id
                    leftPadding: root.compact ? 4 : 10
                    topPadding: root.compact ? 6 : 24
                    spacing: 8
                    UserAvatar {
                        objectName: "couch-avatar"
                        size: root.personSize
                        name: root.shownName(modelData)
                        avatar: modelData.avatar !== undefined && modelData.avatar !== null ? modelData.avatar : ""
                    }
                    Text {
                        objectName: "couch-name"
                        visible: !root.compact
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.horizontalCenterOffset: parent.leftPadding / 2
                        text: root.shownName(modelData)
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
        Row {
            spacing: 6
            KitIcon {
                id: sofa
                anchors.verticalCenter: parent.verticalCenter
                name: "weekend"
                size: root.compact ? 13 : 16
                color: "#FFB8AFAA"
            }
            Text {
                objectName: "couch-caption"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, seatsRow.width - sofa.width - 6)
                text: root.couch ? root.couch.label : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FFB8AFAA"
                font.pixelSize: root.compact ? 12 : 14
                font.weight: Font.DemiBold
            }
        }
    }
}
