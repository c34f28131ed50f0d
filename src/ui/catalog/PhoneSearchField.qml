import QtQuick
import QtQuick.Controls
import Ombla

// The search field of the phone layout: each edit or submission waits
// 300 ms, then the location follows the trimmed text ("/search" for none).
Rectangle {
    id: field
    property string startText: ""
    signal go(string location)
    readonly property alias input: input
    readonly property alias debounce: wait

    implicitHeight: 48
    height: implicitHeight
    radius: 8
    color: "#FF2A2426"

    SearchDebounce {
        id: wait
        delay: 300
        onGo: function(location) { field.go(location) }
    }

    KitIcon {
        id: lens
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 22
        color: "#FFB8AFAA"
    }
    TextField {
        id: input
        objectName: "phone-search"
        anchors.left: lens.right
        anchors.leftMargin: 8
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: field.startText
        placeholderText: "Titles, people, years"
        font.pixelSize: 16
        color: "white"
        background: null
        EnterKey.type: Qt.EnterKeySearch
        onTextEdited: wait.changed(text)
        onAccepted: wait.changed(text)
    }
    ToolButton {
        id: clear
        objectName: "phone-search-clear"
        visible: input.text !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        ToolTip.visible: hovered
        ToolTip.text: "Clear"
        contentItem: KitIcon { name: "close"; size: 20; color: "white" }
        onClicked: {
            input.clear()
            wait.changed("")
        }
    }

    Component.onCompleted: if (startText === "" && visible) input.forceActiveFocus()
}
