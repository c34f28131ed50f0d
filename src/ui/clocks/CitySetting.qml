import QtQuick
import QtQuick.Controls
import Ombla

// The city shown with the user's clock and used for their weather on
// other people's home pages. The field takes the city once, when shown.
Column {
    id: row
    EntryWatch { id: auth; entry: "authProvider" }
    property bool saving: false
    property bool saved: false
    property string failure: ""

    function save() {
        if (saving)
            return
        failure = ""
        saved = false
        saving = true
        ClockRules.saveCity(field.text).then(function(sentence) {
            row.saving = false
            row.failure = sentence === undefined || sentence === null ? "" : sentence
            row.saved = row.failure === ""
        })
    }

    objectName: "city-setting"
    spacing: 6
    // Its own room inside the card, as the settings rows around it have:
    // the title sat against the card's top edge.
    topPadding: 14
    bottomPadding: 14
    Component.onCompleted: field.text = ClockRules.myCity()

    Label {
        x: 16
        text: "Your city (for weather)"
        color: "#FFF4EEEB"
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
    Label {
        x: 16
        width: row.width - 32
        text: "Shown with your clock on the home screen of people who add one."
        wrapMode: Text.Wrap
        color: "#FF9C928D"
        font.pixelSize: 13
    }
    Row {
        x: 16
        spacing: 8
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "edit_location"
            size: 22
            color: "#FF9C928D"
        }
        TextField {
            id: field
            objectName: "city-field"
            width: Math.min(320, row.width - 160)
            placeholderText: "e.g. Amsterdam"
            onTextEdited: {
                if (row.saved || row.failure !== "") {
                    row.saved = false
                    row.failure = ""
                }
            }
            onAccepted: row.save()
        }
        Button {
            objectName: "city-save"
            flat: true
            enabled: !row.saving
            text: row.saving ? "Saving…" : "Save"
            onClicked: row.save()
        }
    }
    Label {
        objectName: "city-saved"
        x: 16
        visible: row.saved
        text: "Saved ✓"
        color: "#FF6FF0D2"
    }
    Label {
        objectName: "city-error"
        x: 16
        width: row.width - 32
        visible: row.failure !== ""
        text: row.failure
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFFF5A5F"
    }
}
