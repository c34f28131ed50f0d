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
    width: 420

    Text {
        visible: root.job === undefined
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "You need this downloaded to watch together."
        color: "#CCFFFFFF"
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
        visible: root.job !== undefined
        width: parent.width
        value: root.job !== undefined ? root.job.progress : 0
    }
    Text {
        objectName: "lobby-download-line"
        visible: root.job !== undefined
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.job !== undefined ? root.job.statusLabel + " · you can get ready when it finishes" : ""
        textFormat: Text.PlainText
        color: "#B3FFFFFF"
        font.pixelSize: 13
    }
}
