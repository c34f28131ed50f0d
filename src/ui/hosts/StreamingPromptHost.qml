import QtQuick
import QtQuick.Controls
import Ombla

// Wraps the app body: offers the connection test once, at a quiet moment,
// shows the streaming controller's notes for 8 s, and carries the
// streaming sheets that views open above every page (`streamingSheets`).
Item {
    id: host
    default property alias content: inner.data
    property var navigatorContext: null
    property int waitMs: 4000
    readonly property Item streamingSheets: host
    property Popup openSheet: null

    Item {
        id: inner
        anchors.fill: parent
    }
    SnackHost {
        id: notes
        objectName: "streamingNotes"
    }

    StreamingPromptHostState {
        id: state
        objectName: "streamingPromptState"
        navigatorContext: host.navigatorContext
        waitMs: host.waitMs
        onOpenPrompt: function(context) { host.showPrompt() }
        onShowNote: function(context, text) { notes.show(text, 8000) }
    }

    // showStreamingSheet: opens `component` with `properties`; done(result)
    // runs once it closes.
    function showSheet(component, properties, done) {
        var sheet = sheetComponent.createObject(host, { content: component, contentProperties: properties || {} })
        openSheet = sheet
        sheet.answered.connect(function(result) {
            if (host.openSheet === sheet)
                host.openSheet = null
            sheet.destroy()
            if (typeof done === "function")
                done(result)
        })
        sheet.open()
        return sheet
    }
    function showPrompt() { return showSheet(promptComponent, {}, null) }
    function showTest() { return showSheet(testComponent, {}, null) }
    function openStart(mediaFileId, fromS, lan, answer) {
        return showSheet(startComponent, { mediaFileId: mediaFileId, fromS: fromS, lan: lan },
                         function(result) { if (answer) answer.give(result === true) })
    }

    Component { id: sheetComponent; StreamingSheet {} }
    Component { id: promptComponent; StreamingPromptView {} }
    Component { id: testComponent; StreamingTestView {} }
    Component { id: startComponent; StreamStartView {} }
}
