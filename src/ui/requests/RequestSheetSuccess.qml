import QtQuick
import Ombla

// What the sheet shows once the server took the request.
Column {
    id: done
    property var form: null
    property var sheet: null
    spacing: 12

    Rectangle {
        id: badge
        anchors.horizontalCenter: parent.horizontalCenter
        width: 76; height: 76; radius: 38
        color: RequestRules.tone("ready").color
        scale: done.visible ? 1 : 0.4
        Behavior on scale { NumberAnimation { duration: 650; easing.type: Easing.OutElastic } }
        KitIcon { anchors.centerIn: parent; name: "check"; size: 44; color: "black" }
    }
    Text {
        objectName: "request-success-title"
        anchors.horizontalCenter: parent.horizontalCenter
        text: done.form ? done.form.successTitle : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 24
        font.weight: 800
    }
    Text {
        objectName: "request-success-seasons"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: text !== ""
        text: done.form ? done.form.successSeasons : ""
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 15
    }
    Text {
        objectName: "request-success-line"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: done.form ? done.form.successLine : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFD9D2CE"
        font.pixelSize: 15
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        PrimaryButton {
            objectName: "request-done"
            label: "Done"
            action: function() { done.sheet.leave("requested") }
        }
        SecondaryButton {
            objectName: "request-see-mine"
            label: "See My Requests"
            action: function() { done.sheet.leave("showMine") }
        }
    }
}
