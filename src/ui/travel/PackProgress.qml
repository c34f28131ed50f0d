import QtQuick
import Ombla

// The trip's box and how far it has copied the picks.
Column {
    id: pack
    property var trip: null
    readonly property var view: trip ? TripViews.pack(trip) : ({ kind: "noBox", line: "" })
    spacing: 8

    Text {
        objectName: "pack-no-box"
        visible: pack.view.kind === "noBox"
        width: pack.width
        text: pack.view.line
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 14
    }
    Item {
        visible: pack.view.kind !== "noBox"
        width: pack.width
        height: 22
        Rectangle {
            id: dot
            width: 10; height: 10; radius: 5
            color: pack.view.online ? "#FF6FF0D2" : "#FF857B77"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.left: dot.right
            anchors.leftMargin: 8
            anchors.right: seen.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: pack.view.boxName || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 15
            font.weight: 700
        }
        Text {
            id: seen
            objectName: "pack-seen"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: pack.view.seen || ""
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
    }
    Row {
        visible: pack.view.kind !== "noBox"
        spacing: 6
        KitIcon {
            visible: pack.view.kind === "packed"
            name: "check_circle"
            size: 16
            color: "#FF6FF0D2"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "pack-progress"
            width: pack.width - (pack.view.kind === "packed" ? 22 : 0)
            text: pack.view.line || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: pack.view.kind === "packed" ? "#FF6FF0D2"
                 : pack.view.kind === "copying" ? "white" : "#FFB8AFAA"
            font.pixelSize: 14
        }
    }
    ThinProgress {
        visible: pack.view.kind === "copying"
        width: pack.width
        implicitHeight: 6
        value: pack.view.fraction || 0
        trackColor: Theme.slot(3)
    }
    Text {
        objectName: "pack-hint"
        visible: pack.view.kind === "copying"
        width: pack.width
        text: pack.view.hint || ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
    Text {
        objectName: "pack-errors"
        visible: (pack.view.errorLine || "") !== ""
        width: pack.width
        text: pack.view.errorLine || ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFFF5A5F"
        font.pixelSize: 13
    }
}
