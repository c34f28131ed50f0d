import QtQuick
import Ombla

// "Requested: Seasons 1 & 3, waiting for approval" under a title page's
// meta lines while the user has an open request for it.
Item {
    id: line
    property var titleId: undefined
    property var router: null
    EntryWatch { id: requests; entry: "requestsProvider" }
    readonly property var shown: requests.hasValue && titleId !== undefined
                                 ? RequestRules.requestedLine(requests.value, titleId) : ({})
    objectName: "requested-line"
    visible: shown.text !== undefined
    implicitWidth: row.implicitWidth
    implicitHeight: visible ? row.implicitHeight + 12 : 0

    Row {
        id: row
        y: 12
        spacing: 6
        KitIcon {
            name: RequestRules.tone(line.shown.tone || "waiting").icon
            size: 16
            color: RequestRules.tone(line.shown.tone || "waiting").color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "requested-line-text"
            text: line.shown.text || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (line.router) line.router.go("/requests?tab=mine")
    }
}
