import QtQuick
import QtQuick.Controls
import Ombla

// One registry entry in the admin style: the content once data is there
// (kept while the entry reloads or after a failed reload), the failure's
// sentence with "Try again", else a progress ring.
Item {
    id: root
    // An EntryWatch of the entry shown.
    property EntryWatch watch: null
    // Builds the content; it reads `watch.value`.
    property Component content: null
    // Runs instead of invalidating the watched entry when given.
    property var retryAction: null

    readonly property string state_: !watch ? "loading"
                                    : watch.hasValue ? "data"
                                    : watch.error !== "" ? "error" : "loading"

    implicitHeight: state_ === "data" ? contentLoader.implicitHeight : 160
    implicitWidth: contentLoader.implicitWidth

    Loader {
        id: contentLoader
        width: root.width
        active: root.state_ === "data"
        sourceComponent: root.content
    }
    Column {
        objectName: "admin-async-error"
        visible: root.state_ === "error"
        anchors.centerIn: parent
        width: Math.min(root.width, 480)
        spacing: 8
        Text {
            objectName: "admin-async-error-text"
            width: parent.width
            text: root.watch && root.state_ === "error" ? AdminKit.errorText(root.watch) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Button {
            objectName: "admin-async-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: "Try again"
            onClicked: {
                if (typeof root.retryAction === "function")
                    root.retryAction()
                else if (root.watch)
                    root.watch.invalidate()
            }
        }
    }
    BusyIndicator {
        objectName: "admin-async-loading"
        visible: root.state_ === "loading"
        running: visible
        anchors.centerIn: parent
    }
}
