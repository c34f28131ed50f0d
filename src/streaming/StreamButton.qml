import QtQuick
import Ombla

// "Stream" beside "Download" when this file may stream now; absent
// otherwise. Pressing it starts a solo stream of the file.
Item {
    id: button
    property var detail: null
    property var file: null
    property var episode: null
    property bool primary: false
    readonly property var key: file ? StreamingRules.keyOf(file) : ""
    readonly property var stream: titleStream.hasValue ? titleStream.value : undefined
    readonly property bool canStream: stream !== undefined && stream.canStream
    visible: canStream
    implicitWidth: canStream ? shown.implicitWidth : 0
    implicitHeight: canStream ? shown.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    EntryWatch { id: titleStream; entry: "titleStreamProvider"; arg: button.key; active: button.file !== null && button.file !== undefined }

    function start() { StreamActions.startSolo(button, button.detail, button.file, button.episode) }

    Loader {
        id: shown
        active: button.canStream
        sourceComponent: button.primary ? primaryButton : secondaryButton
    }
    Component {
        id: primaryButton
        PrimaryButton {
            objectName: "stream-" + (button.file ? button.file.id : 0)
            label: button.stream ? button.stream.label : "Stream"
            icon: "bolt"
            action: button.start
        }
    }
    Component {
        id: secondaryButton
        SecondaryButton {
            objectName: "stream-" + (button.file ? button.file.id : 0)
            label: button.stream ? button.stream.label : "Stream"
            icon: "bolt"
            action: button.start
        }
    }
}
