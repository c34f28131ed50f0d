import QtQuick
import Ombla

// The one-time offer of a connection test; choosing to test turns the
// same sheet into the test.
Item {
    id: view
    objectName: "streamingPrompt"
    property var sheet: null
    property bool testChosen: false
    readonly property bool putOff: streaming.hasValue && streaming.value.prompt === "later"
    width: parent ? parent.width : 460
    implicitHeight: testChosen ? test.implicitHeight : offer.implicitHeight
    height: implicitHeight

    EntryWatch { id: streaming; entry: "streamingProvider" }

    function answer(kind) { if (streaming.holder) streaming.holder.answerPrompt(kind) }

    Loader {
        id: test
        active: view.testChosen
        width: parent.width
        sourceComponent: StreamingTestView { sheet: view.sheet }
    }
    Column {
        id: offer
        visible: !view.testChosen
        width: parent.width
        spacing: 14
        StreamingBadge { icon: "bolt"; tint: Theme.accent }
        Text {
            objectName: "promptHeadline"
            width: parent.width
            text: "Want to see if you can stream?"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            font.weight: 800
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: "Ombla downloads everything first, so it always plays smoothly. If your connection is fast and steady enough, it can also start playing while it downloads."
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: "A quick test tells you: about 20 seconds and 30 to 60 MB."
            textFormat: Text.PlainText
            color: "#FF9A9396"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        // The second button goes under the first where both do not fit.
        Flow {
            width: parent.width
            spacing: 10
            PrimaryButton {
                objectName: "promptTest"
                label: "Test my connection"
                icon: "speed"
                action: function() {
                    view.answer("test")
                    view.testChosen = true
                }
            }
            SecondaryButton {
                objectName: "promptLater"
                label: "Maybe later"
                action: function() {
                    view.answer(view.putOff ? "never" : "later")
                    if (view.sheet)
                        view.sheet.finish(undefined)
                }
            }
        }
        Text {
            objectName: "promptNoThanks"
            visible: !view.putOff
            text: "No thanks"
            textFormat: Text.PlainText
            color: "#FF9A9396"
            font.pixelSize: 14
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    view.answer("never")
                    if (view.sheet)
                        view.sheet.finish(undefined)
                }
            }
        }
    }
}
