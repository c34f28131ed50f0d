import QtQuick
import QtQuick.Controls
import Ombla

// "Plan a trip": a name, the days, the box (the only paired one chosen at
// first) and who is going. "Plan it" creates the trip and opens its page;
// a failure stays in the dialog with everything entered.
Dialog {
    id: dialog
    objectName: "plan-trip-dialog"
    // Where the new trip's page opens.
    property var router: null
    property var first: undefined
    property var last: undefined
    property var boxId: undefined
    property bool boxTouched: false
    property var people: []
    property bool busy: false
    property string error: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "Plan a trip"
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    onClosed: destroy()

    EntryWatch { id: boxes; entry: "adminBoxesProvider" }
    EntryWatch { id: connections; entry: "connectionsProvider" }
    readonly property var boxList: boxes.hasValue && !boxes.error ? boxes.value : []
    readonly property var connectionList: connections.hasValue && !connections.error ? connections.value : []
    // The one paired box is the default, once; the user's choice stands.
    onBoxListChanged: if (!boxTouched && boxList.length === 1) boxId = boxList[0].id

    function _create() {
        const refusal = TripScreens.planRefusal(nameField.text, first, last)
        if (refusal !== "") {
            error = refusal
            return
        }
        busy = true
        error = ""
        TripActions.createTrip(TripScreens.planBody(nameField.text, first, last, boxId, people))
            .then(function(answer) {
                if (answer.error !== undefined) {
                    dialog.busy = false
                    dialog.error = answer.error
                    return
                }
                const router = dialog.router
                dialog.close()
                if (router)
                    router.go("/trips/" + answer.id)
            })
    }

    Column {
        width: 440
        spacing: 14
        TextField {
            id: nameField
            objectName: "trip-name-field"
            width: parent.width
            placeholderText: "Name, like \"Beach week\""
            focus: true
        }
        Button {
            objectName: "trip-dates"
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
            width: parent.width
            spacing: 4
            Label { text: "Travel Box"; color: "#FFB8AFAA"; font.pixelSize: 13 }
            ComboBox {
                id: boxChoice
                objectName: "trip-box"
                width: parent.width
                textRole: "name"
                model: [{ id: undefined, name: "Choose later" }].concat(dialog.boxList.map(function(b) { return { id: b.id, name: b.name } }))
                currentIndex: {
                    for (var i = 1; i < model.length; ++i)
                        if (model[i].id === dialog.boxId)
                            return i
                    return 0
                }
                onActivated: function(index) {
                    dialog.boxTouched = true
                    dialog.boxId = model[index].id
                }
            }
        }
        Label { text: "Who is going"; color: "#FFB8AFAA"; font.pixelSize: 13 }
        Flow {
            width: parent.width
            spacing: 8
            visible: dialog.connectionList.length > 0
            Repeater {
                model: dialog.connectionList
                delegate: Button {
                    required property var modelData
                    objectName: "trip-person-" + modelData.user.id
                    checkable: true
                    checked: dialog.people.indexOf(modelData.user.id) >= 0
                    contentItem: Row {
                        spacing: 6
                        UserAvatar {
                            size: 22
                            name: AdminKit.userName(modelData.user)
                            avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label { text: AdminKit.userName(modelData.user); textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
                    }
                    onToggled: dialog.people = TripScreens.pickToggled(dialog.people, modelData.user.id, checked)
                }
            }
        }
        Label {
            visible: dialog.connectionList.length === 0
            width: parent.width
            wrapMode: Text.Wrap
            text: "Connect with people first; trips are for your people."
            color: "#FFB8AFAA"
        }
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: "They get an invite. The family picks get half the box; the rest is split evenly."
            color: "#FF857B77"
            font.pixelSize: 12
        }
        Label {
            objectName: "plan-trip-error"
            visible: dialog.error !== ""
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.error
            color: "#FFFF5A5F"
        }
    }
    footer: Row {
        padding: 12
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button { objectName: "create-trip"; text: "Plan it"; highlighted: true; enabled: !dialog.busy; onClicked: dialog._create() }
        Button { objectName: "plan-trip-cancel"; text: "Cancel"; flat: true; enabled: !dialog.busy; onClicked: dialog.close() }
    }
    Component { id: datePicker; TripDateRangePicker {} }
}
