import QtQuick
import Ombla

// The settings page's way into the import: it opens the import sheet
// empty.
SettingsTile {
    icon: "drive_folder_upload"
    title: "Import files"
    subtitle: "Already have some of the library on a drive? Add it without downloading again. You can also drop files onto the window."
    trailing: Component {
        SecondaryButton {
            objectName: "import-files"
            label: "Import files…"
            compact: true
            action: function() { ImportSheetOpener.open([]) }
        }
    }
}
