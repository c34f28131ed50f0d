import QtQuick
import QtQuick.Controls
import Ombla

// Shows the code sign-in and device approval dialogs above every page, and
// the notice of a device link. While it exists, device links know the
// interface is up.
Item {
    id: host

    EntryWatch {
        id: links
        entry: "linkDialogsProvider"
        onHolderChanged: host.sync()
    }

    property QtObject attachedHolder: null
    function sync() {
        if (attachedHolder === links.holder)
            return
        if (attachedHolder)
            attachedHolder.hostGone()
        attachedHolder = links.holder
        if (attachedHolder)
            attachedHolder.hostShown()
    }
    Component.onCompleted: sync()
    Component.onDestruction: if (attachedHolder) attachedHolder.hostGone()

    readonly property var dialogs: links.hasValue ? links.value.dialogs : []

    Repeater {
        model: host.dialogs
        delegate: Loader {
            required property var modelData
            sourceComponent: modelData.kind === "signIn" ? signInDialog : approveDialog
            // The dialog places itself on the window's overlay, so it gets
            // its flow here rather than from its parent.
            onLoaded: item.flow = modelData.flow
        }
    }

    Component {
        id: signInDialog
        LinkSignInDialog {}
    }
    Component {
        id: approveDialog
        LinkApproveDialog {}
    }

    // The notice of a device link that could not be handled.
    Rectangle {
        id: snack
        objectName: "link-snack"
        property int seq: links.hasValue ? links.value.snackSeq : 0
        property bool shown: false
        onSeqChanged: {
            if (seq > 0) {
                shown = true
                snackTimer.interval = links.value.snackMs
                snackTimer.restart()
            }
        }
        Timer {
            id: snackTimer
            onTriggered: snack.shown = false
        }
        visible: shown
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 32, snackText.implicitWidth + 32)
        height: snackText.implicitHeight + 24
        radius: 4
        color: Theme.data.snackBar
        Text {
            id: snackText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, host.width - 64)
            text: links.hasValue ? links.value.snack : ""
            color: "white"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
