import QtQuick
import Ombla

// How full a trip's box is: the family's share in the accent and each
// traveller's share in their colour. The bar never overflows; without a
// known meter one grey line says why.
Column {
    id: meter
    property var trip: null
    property bool compact: false
    readonly property var view: trip ? TripViews.meter(trip, Theme.accent) : ({ known: false, unknownLine: "" })
    spacing: 10

    component MeterRow: Item {
        id: row
        property color colour: "white"
        property string label: ""
        property string text: ""
        property bool over: false
        height: 22
        Rectangle {
            id: dot
            width: 10; height: 10; radius: 5
            color: row.colour
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.left: dot.right
            anchors.leftMargin: 8
            anchors.right: amount.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 14
        }
        Text {
            id: amount
            objectName: "meter-row-amount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            textFormat: Text.PlainText
            color: row.over ? "#FFFF5A5F" : "#FFB8AFAA"
            font.pixelSize: 13
        }
    }

    Text {
        objectName: "meter-unknown"
        visible: !meter.view.known
        width: meter.width
        text: meter.view.unknownLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 14
    }
    Row {
        visible: meter.view.known
        Text {
            text: meter.view.used || ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 26
            font.weight: 800
            anchors.baseline: capacityText.baseline
        }
        Text {
            id: capacityText
            text: "  of " + (meter.view.capacity || "") + " picked"
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
    }
    Rectangle {
        id: bar
        objectName: "storage-meter"
        visible: meter.view.known
        width: meter.width
        height: 12
        radius: 6
        color: Theme.slot(3)
        clip: true
        readonly property var widths: meter.view.known
            ? TripViews.segmentWidths(meter.view.shares, meter.view.capacityBytes, width) : []
        Row {
            Repeater {
                model: bar.widths.length
                delegate: Rectangle {
                    required property int index
                    visible: bar.widths[index] > 0
                    width: bar.widths[index]
                    height: bar.height
                    color: meter.view.shares[index].colour
                }
            }
        }
    }
    Repeater {
        model: meter.view.known && !meter.compact ? meter.view.shares : []
        delegate: MeterRow {
            required property var modelData
            width: meter.width
            colour: modelData.colour
            label: modelData.label
            text: modelData.text
            over: modelData.over
        }
    }
    Text {
        objectName: "meter-left"
        visible: meter.view.known
        width: meter.width
        text: meter.view.leftLine || ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
}
