import QtQuick
import QtQuick.Controls
import Ombla

// The top bar's search: a button that opens a field; each edit waits
// 250 ms before it goes to the search page.
Rectangle {
    id: box
    property var initialQuery: undefined
    property real windowWidth: 1440
    // Where the box sends the app (replacing the page stack).
    signal go(string location)

    property bool open: initialQuery !== undefined && initialQuery !== null && initialQuery !== ""
    readonly property alias field: input
    readonly property alias debounce: wait

    width: ShellRules.searchBoxWidth(open, windowWidth)
    height: 36
    radius: 4
    clip: true
    color: open ? "#E6000000" : "transparent"
    border.width: open ? 1 : 0
    border.color: "white"
    Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    SearchDebounce {
        id: wait
        onGo: function(location) { box.go(location) }
    }

    function changed(text) { wait.changed(text) }

    ToolButton {
        id: searchButton
        objectName: "searchButton"
        width: 40
        height: 36
        text: "\u2315"
        font.pixelSize: 18
        ToolTip.visible: hovered
        ToolTip.text: "Search"
        onClicked: {
            box.open = true
            input.forceActiveFocus()
        }
    }
    TextField {
        id: input
        objectName: "searchField"
        visible: box.open
        anchors.left: searchButton.right
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: box.initialQuery ? box.initialQuery : ""
        placeholderText: "Titles, people, years"
        font.pixelSize: 14
        color: "white"
        background: null
        onTextEdited: box.changed(text)
        onActiveFocusChanged: if (!activeFocus && text === "") box.open = false
    }
    ToolButton {
        id: clearButton
        objectName: "clearButton"
        visible: box.open && input.text !== ""
        anchors.right: parent.right
        width: 32
        height: 36
        text: "\u2715"
        ToolTip.visible: hovered
        ToolTip.text: "Clear"
        onClicked: {
            input.clear()
            box.changed("")
        }
    }
}
