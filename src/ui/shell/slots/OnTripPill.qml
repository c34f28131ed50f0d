import QtQuick
import QtQuick.Controls
import Ombla

// "On the trip: <box>" in the top bar while the app talks to the travel
// box; pressing it opens the travel settings.
Item {
    id: pill
    objectName: "on-trip-pill"
    readonly property bool shown: link.onTrip
    readonly property color tripColor: "#FF6FF0D2"
    // Where pressing it goes (the bar's own navigation).
    signal navigate(string location)

    implicitWidth: shown ? capsule.width : 0
    implicitHeight: shown ? capsule.height : 0
    width: implicitWidth
    height: implicitHeight
    visible: shown

    BoxLinkView { id: link }

    Rectangle {
        id: capsule
        width: row.implicitWidth + 24
        height: 30
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: Qt.rgba(pill.tripColor.r, pill.tripColor.g, pill.tripColor.b, 0.14)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            KitIcon {
                name: "luggage"
                size: 17
                color: pill.tripColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "on-trip-pill-label"
                text: link.pillText
                textFormat: Text.PlainText
                color: pill.tripColor
                font.pixelSize: 13
                font.weight: 700
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            enabled: pill.shown
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.navigate("/settings#travel")
        }
        ToolTip.visible: mouse.containsMouse
        ToolTip.text: link.pillTooltip
        ToolTip.delay: 400
    }
}
