import QtQuick
import Ombla

// The download box of a participant without a finished copy: the offer to
// download, or the running download's progress.
Column {
    id: root
    // The job as a JobView, or undefined.
    property var job: undefined
    property var downloadAction: null
    objectName: "lobby-needs-file"
    spacing: 10
    width: job === undefined ? 420 : 320
    // The bar moves to the job's progress over 400 ms.
    property real shown: job !== undefined ? job.progress : 0
    Behavior on shown { NumberAnimation { duration: 400 } }

    Text {
        visible: root.job === undefined
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "You need this downloaded to watch together."
        color: "#FFB8AFAA"
        font.pixelSize: 15
    }
    PrimaryButton {
        objectName: "lobby-download"
        visible: root.job === undefined
        anchors.horizontalCenter: parent.horizontalCenter
        label: "Download"
        icon: "download"
        action: root.downloadAction
    }
    ThinProgress {
        objectName: "lobby-download-bar"
        visible: root.job !== undefined
        width: parent.width
        implicitHeight: 6
        fillColor: Theme.accent
        value: root.shown
    }
    Text {
        objectName: "lobby-download-line"
        visible: root.job !== undefined
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.job !== undefined ? root.job.statusLabel + " · you can get ready when it finishes" : ""
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
}
