import QtQuick
import QtQuick.Dialogs

// The system's dialogs behind the import's picker (and other folder
// choices, under their own title); made and opened from C++, which waits
// for the relay's answer.
QtObject {
    id: picker
    property bool folder: false
    property string folderTitle: "Choose a folder to import"
    property QtObject relay: null
    property Window window: null

    function open() {
        if (folder)
            folderDialog.open()
        else
            fileDialog.open()
    }

    property FileDialog fileDialog: FileDialog {
        title: "Choose videos to import"
        parentWindow: picker.window
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Videos (*.mkv *.mp4 *.m4v *.avi *.mov *.ts *.webm)"]
        onAccepted: picker.relay.finish(selectedFiles)
        onRejected: picker.relay.finish([])
    }
    property FolderDialog folderDialog: FolderDialog {
        title: picker.folderTitle
        parentWindow: picker.window
        onAccepted: picker.relay.finish(selectedFolder)
        onRejected: picker.relay.finish([])
    }
}
