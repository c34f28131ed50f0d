import QtQuick
import QtQuick.Controls
import Ombla

// One traveller's share of the box, typed in GB (10^9 bytes). Save sends
// the number, or null (the even split) for an empty or unreadable text;
// Cancel sends nothing and refetches nothing.
Dialog {
    id: dialog
    objectName: "edit-quota-dialog"
    property var trip: null
    property var member: null
    // Where a failure's snack bar shows: the calling view.
    property Item context: null
    readonly property var faces: member ? TripViews.quotaDialog(member) : ({ title: "", prefill: "", hint: "" })
    property bool _saved: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    title: faces.title
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Row {
        width: parent.width
        spacing: 8
        TextField {
            id: field
            objectName: "quota-field"
            width: parent.width - unit.width - 8
            text: dialog.faces.prefill
            placeholderText: dialog.faces.hint
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            focus: true
            onAccepted: dialog._save()
        }
        Text {
            id: unit
            text: "GB"
            color: "#FFB8AFAA"
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    footer: Row {
        padding: 12
        spacing: 8
        Button {
            objectName: "quota-cancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "quota-save"
            text: "Save"
            onClicked: dialog._save()
        }
    }

    function _save() {
        _saved = true
        close()
    }
    onOpened: field.forceActiveFocus()
    onClosed: {
        // The calling view may have gone meanwhile: then nothing is sent.
        if (_saved && trip && member && context)
            TripViews.saveQuota(context, trip.id, member.user.id, field.text.trim())
        destroy()
    }
}
