import QtQuick
import Ombla

// Runs a connection test (joining one under way) and shows its progress,
// its failure or its result.
Item {
    id: view
    objectName: "streamingTest"
    property var sheet: null
    readonly property var st: streaming.hasValue ? streaming.value : undefined
    readonly property bool running: st ? st.testing : false
    readonly property var result: st ? st.lastResult : undefined
    readonly property var error: st ? st.error : undefined
    readonly property string shows: running || (result === undefined && error === undefined)
                                    ? "progress" : result === undefined ? "error" : "result"
    implicitHeight: shown.implicitHeight
    width: parent ? parent.width : 460
    height: implicitHeight

    EntryWatch { id: streaming; entry: "streamingProvider" }

    function runTest() { if (streaming.holder) streaming.holder.startTest() }
    function closeSheet() {
        if (streaming.holder)
            streaming.holder.clearResult()
        if (sheet)
            sheet.finish(undefined)
    }

    Component.onCompleted: Qt.callLater(function() { if (view) view.runTest() })

    Loader {
        id: shown
        width: parent.width
        sourceComponent: view.shows === "progress" ? progressView
                         : view.shows === "error" ? errorView : resultView
    }
    Component {
        id: progressView
        StreamingProgressView { width: view.width; progress: view.st ? view.st.progress : undefined }
    }
    Component {
        id: resultView
        StreamingResultView {
            width: view.width
            verdict: view.result
            doneAction: view.closeSheet
            testAgainAction: view.runTest
        }
    }
    Component {
        id: errorView
        Column {
            objectName: "streamingError"
            width: view.width
            spacing: 14
            StreamingBadge { icon: "wifi_off"; tint: "#FFFF6B6B" }
            Text {
                objectName: "errorHeadline"
                width: parent.width
                text: view.error !== undefined ? view.error : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: 800
                wrapMode: Text.Wrap
            }
            Row {
                spacing: 10
                PrimaryButton { objectName: "errorTryAgain"; label: "Try again"; action: view.runTest }
                SecondaryButton { objectName: "errorClose"; label: "Close"; action: view.closeSheet }
            }
        }
    }
}
