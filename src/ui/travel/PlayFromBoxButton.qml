import QtQuick
import QtQuick.Controls
import Ombla

// "Play from the box" on the title page: shown while the trip's box is
// nearby on its own network, the file is not downloaded here, and the box
// holds it. Plays the file straight from the box through the loopback
// proxy.
Item {
    id: button
    property var detail: null
    property var file: null
    property var episode: null

    readonly property var fileId: file ? file.id : 0
    readonly property bool nearby: link.nearbyOnLan
    readonly property var job: downloads.hasValue && fileId ? downloads.value.jobFor(fileId) : undefined
    readonly property bool downloaded: job !== undefined && job.status === "completed"
    readonly property bool boxHasIt: boxFile.hasValue && boxFile.value === true
    readonly property bool shown: file !== null && nearby && !downloaded && boxHasIt
    readonly property var router: CardRules.lookUp(button, "router")

    visible: shown
    implicitWidth: shown ? face.implicitWidth : 0
    implicitHeight: shown ? face.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    BoxLinkView { id: link }
    EntryWatch { id: downloads; entry: "downloadsProvider" }
    // The box is asked only once the first two conditions hold.
    EntryWatch {
        id: boxFile
        entry: "boxHasFileProvider"
        arg: button.fileId
        active: button.file !== null && button.nearby && !button.downloaded
    }

    function play() {
        if (!link.playFromBox(button.detail, button.file, button.episode))
            return
        if (button.router)
            button.router.push("/play/" + button.fileId)
    }

    SecondaryButton {
        id: face
        objectName: "play-from-box"
        label: "Play from the box"
        icon: "cast_connected"
        action: button.play
        ToolTip.visible: hover.hovered
        ToolTip.text: button.file ? link.playTooltip(button.file) : ""
        ToolTip.delay: 400
        HoverHandler { id: hover }
    }
}
