import QtQuick
import QtQuick.Controls
import Ombla

// "Trip settings": name, days, box, the family share and the standing
// picks, sent together by "Save". A failure keeps the dialog open.
Dialog {
    id: dialog
    objectName: "trip-settings-dialog"
    property var trip: null
    // Where a failure's snack bar shows.
    property Item context: null
    property var first: trip ? trip.startsOn : undefined
    property var last: trip ? trip.endsOn : undefined
    property var boxId: trip && trip.box !== undefined ? trip.box.id : undefined
    property real family: trip ? trip.familyPct : 50
    property bool standing: trip ? trip.standingPicks : false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "Trip settings"
    closePolicy: Popup.CloseOnEscape
    onClosed: destroy()

    EntryWatch { id: boxes; entry: "adminBoxesProvider" }
    readonly property var boxList: boxes.hasValue && !boxes.error ? boxes.value : []

    function _save() {
        const body = TripScreens.settingsBody(nameField.text, first, last, boxId, family, standing)
        TripActions.saveSettings(context, trip.id, body).then(function(saved) {
            if (saved)
                dialog.close()
        })
    }

    Column {
        width: 440
        spacing: 14
        TextField {
            id: nameField
            objectName: "trip-settings-name"
            width: parent.width
            placeholderText: "Name"
            text: dialog.trip ? dialog.trip.name : ""
        }
        Button {
            objectName: "trip-settings-dates"
            width: parent.width
            text: TripScreens.datesButton(dialog.first, dialog.last)
            onClicked: {
                const picker = datePicker.createObject(dialog, {
                    from: TripScreens.pickerFirstDay(), to: TripScreens.pickerLastDay(),
                    first: dialog.first, last: dialog.last })
                picker.picked.connect(function(a, b) { dialog.first = a; dialog.last = b })
                picker.open()
            }
        }
        Column {
            visible: dialog.boxList.length > 0
            width: parent.width
            spacing: 4
            Label { text: "Travel Box"; color: "#FFB8AFAA"; font.pixelSize: 13 }
            ComboBox {
                objectName: "trip-settings-box"
                width: parent.width
                textRole: "name"
                model: [{ id: undefined, name: "No box yet" }].concat(dialog.boxList.map(function(b) { return { id: b.id, name: b.name } }))
                currentIndex: {
                    for (var i = 1; i < model.length; ++i)
                        if (model[i].id === dialog.boxId)
                            return i
                    return 0
                }
                onActivated: function(index) { dialog.boxId = model[index].id }
            }
        }
        Label {
            objectName: "family-share-line"
            text: TripScreens.familyLine(dialog.family)
            font.weight: 600
        }
        Row {
            width: parent.width
            spacing: 10
            Slider {
                id: slider
                objectName: "family-share"
                width: parent.width - valueLabel.width - 10
                from: 0
                to: 100
                stepSize: 5
                snapMode: Slider.SnapAlways
                value: dialog.family
                onMoved: dialog.family = value
            }
            Label {
                id: valueLabel
                width: 48
                text: TripScreens.rounded(dialog.family) + "%"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Label {
            objectName: "family-share-size"
            readonly property string line: dialog.trip ? TripScreens.familySizeLine(dialog.trip, dialog.family) : ""
            visible: line !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: line
            color: "#FFB8AFAA"
        }
        SettingsTile {
            objectName: "standing-picks"
            width: parent.width
            icon: "replay"
            title: "Keep the next episodes on the box"
            subtitle: "The next 3 episodes of every show someone is watching, topped up while the box is at home."
            trailing: Component {
                Switch {
                    objectName: "standing-picks-switch"
                    checked: dialog.standing
                    onToggled: dialog.standing = checked
                }
            }
        }
    }
    footer: Row {
        padding: 12
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button { objectName: "trip-settings-save"; text: "Save"; highlighted: true; onClicked: dialog._save() }
        Button { objectName: "trip-settings-cancel"; text: "Cancel"; flat: true; onClicked: dialog.close() }
    }
    Component { id: datePicker; TripDateRangePicker {} }
}
