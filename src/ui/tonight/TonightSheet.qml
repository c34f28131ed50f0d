import QtQuick
import QtQuick.Controls
import Ombla

// "What should we watch tonight?": tonight's ranked suggestions for a mood
// and for one person or everyone, the time left before the earliest
// bedtime, and a press to watch a suggestion together or plan a date.
// Every opening starts with "Anything"; whom it is for stays for the run.
Popup {
    id: sheet
    // Taken from where the sheet was opened, before it can close.
    property var _router: null

    objectName: "tonight-sheet"
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    width: parent ? Math.min(920, parent.width) : 920
    height: parent ? parent.height * 0.86 : 600
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -24
            radius: 24
            color: Theme.surface
        }
    }
    onAboutToShow: _router = CardRules.lookUp(opener ? opener : sheet, "router")
    // The item that opened the sheet: where its router and snack bar are.
    property Item opener: null

    // Reads the suggestions only while the sheet shows, so every opening
    // starts with "Anything" and fetches it again.
    TonightWatch { id: tonight; active: sheet.visible }

    function _openTitle(titleId) {
        var router = _router
        close()
        if (router)
            router.push("/title/" + titleId)
    }
    function _watchTogether(titleId) {
        close()
        starter.start(opener, titleId)
    }
    function _planDate(title) {
        planner.title = title
        planner.episode = null
        planner.open()
    }

    contentItem: Column {
        id: body
        spacing: 14
        topPadding: 10
        leftPadding: 28
        rightPadding: 28
        readonly property real inner: width - leftPadding - rightPadding

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 5
            radius: 2.5
            color: "#40FFFFFF"
        }
        Item {
            width: body.inner
            height: 40
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "What should we watch tonight?"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.weight: Font.Black
            }
            KitIconButton {
                objectName: "tonight-close"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: "Close"
                action: function() { sheet.close() }
            }
        }
        Row {
            objectName: "tonight-with-row"
            visible: tonight.withEntries.length > 0
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "For"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            ComboBox {
                id: withBox
                objectName: "tonight-with"
                width: 260
                model: tonight.withEntries
                textRole: "label"
                currentIndex: tonight.withIndex
                onActivated: function(index) { tonight.chooseWith(tonight.withEntries[index].value) }
                background: Rectangle { color: "#14FFFFFF"; radius: 8 }
                contentItem: Text {
                    leftPadding: 12
                    text: withBox.displayText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                popup.background: Rectangle { color: Theme.surfaceHigh; radius: 8; border.color: "#33FFFFFF" }
            }
        }
        MoodPicker {
            width: body.inner
            mood: tonight.mood
            onMoodPicked: function(wire) { tonight.mood = wire }
        }
        Item {
            width: body.inner
            height: 22
            Text {
                id: bedtime
                objectName: "tonight-bedtime"
                property string line: tonight.bedtime
                text: line !== "" ? "🌙  " + line : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
                onLineChanged: fade.restart()
                NumberAnimation on opacity { id: fade; from: 0; to: 1; duration: 250 }
            }
        }
        Item {
            width: body.inner
            height: sheet.availableHeight - y - 20

            Column {
                visible: tonight.status === "loading"
                objectName: "tonight-loading"
                width: parent.width
                spacing: 12
                Repeater {
                    model: 2
                    Shimmer { width: parent.width; height: 132; radius: 14 }
                }
            }
            Text {
                objectName: "tonight-failed"
                anchors.centerIn: parent
                visible: tonight.status === "failed"
                text: "Suggestions need a connection. Your downloads still play."
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            Text {
                objectName: "tonight-nothing"
                anchors.centerIn: parent
                visible: tonight.status === "loaded" && tonight.picks.length === 0
                text: "Nothing fits that mood right now, so try another one."
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            ListView {
                objectName: "tonight-picks"
                anchors.fill: parent
                visible: tonight.status === "loaded" && tonight.picks.length > 0
                clip: true
                spacing: 12
                model: tonight.picks
                delegate: TonightPickCard {
                    required property var modelData
                    width: ListView.view.width
                    entry: modelData
                    onOpenTitle: function(titleId) { sheet._openTitle(titleId) }
                    onWatchTogether: function(titleId) { sheet._watchTogether(titleId) }
                    onPlanDate: function(title) { sheet._planDate(title) }
                }
            }
        }
    }

    WatchTogetherStarter { id: starter }
    MovieDatePicker {
        id: planner
        snackHost: {
            var host = sheet.opener ? CardRules.lookUp(sheet.opener, "snackHost") : null
            return host ? host : null
        }
    }
}
