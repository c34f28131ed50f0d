import QtQuick
import QtQuick.Dialogs

// The platform's file dialog behind the admin pages' pickers; made and
// opened from C++, which waits for the relay's answer. It sets no heading
// of its own, so the platform shows its default one.
QtObject {
    id: picker
    objectName: "admin-file-dialog"
    property bool many: false
    // "Pictures (*.png *.PNG ...)"
    property string filter: ""
    property QtObject relay: null
    // The QWindow the dialog belongs to; C++ hands over any QQuickWindow,
    // which a property of the QML type Window would refuse.
    property QtObject window: null

    function open() { dialog.open() }

    property FileDialog dialog: FileDialog {
        objectName: "admin-file-dialog-box"
        parentWindow: picker.window
        fileMode: picker.many ? FileDialog.OpenFiles : FileDialog.OpenFile
        nameFilters: [picker.filter]
        onAccepted: picker.relay.finish(picker.many ? selectedFiles : [selectedFile])
        onRejected: picker.relay.finish([])
    }
}
