import QtQuick
import QtQuick.Controls
import Ombla

// The card "Streaming" of the settings page: the home upload figure and
// where it comes from, the owner's speed test, the limits, and who streams
// now. It shows the server's report and sends changed settings back; until
// a new report arrives it keeps showing the last one.
AdminCard {
    id: card
    objectName: "card-streaming"
    title: "Streaming"

    EntryWatch { id: reading; entry: "adminStreamingProvider" }
    EntryWatch { id: perms; entry: "permissionsProvider" }
    StreamingAdminState { id: streaming; context: card }

    readonly property bool owner: perms.hasValue && perms.value.owner

    Column {
        spacing: 12

        ProgressBar {
            objectName: "streaming-loading"
            visible: !reading.hasValue && reading.error === ""
            indeterminate: visible
            width: parent.width
        }
        Text {
            objectName: "streaming-failure"
            visible: !reading.hasValue && reading.error !== ""
            width: parent.width
            text: visible ? StreamingAdminViews.loadFailure(reading) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Loader {
            width: parent.width
            active: reading.hasValue
            sourceComponent: Component {
                StreamingAdminBody {
                    report: StreamingAdminViews.body(reading.value)
                    owner: card.owner
                    cardState: streaming
                }
            }
        }
    }
}
