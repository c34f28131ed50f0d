import QtQuick
import QtQuick.Controls
import Ombla

// Edits one request profile, or a new one. ask(done) hands back the body
// to send, or undefined when nothing should be sent. The choices of
// quality and folder come from the service's own lists once they can be
// read; until then (or without a connection) they are typed.
AdminDialog {
    id: d
    // The profile edited, or undefined for a new one.
    property var profile: undefined
    readonly property var start: IntegrationsViews.profileStart(profile)
    property string service: start.service
    property var quality: start.quality
    property string availability: start.availability
    property string monitor: start.monitor

    objectName: "profile-dialog"
    heading: start.isNew ? "New profile" : "Edit profile"
    destroyOnClose: true
    bodyWidth: 440
    bodyHeight: Math.min(form.implicitHeight, 460)

    EntryWatch { id: options; entry: "adminArrOptionsProvider"; arg: d.service }
    readonly property var qualities: options.hasValue ? IntegrationsViews.qualityChoices(options.value) : []
    readonly property var folders: options.hasValue ? IntegrationsViews.folderChoices(options.value) : []

    function body() {
        return IntegrationsViews.profileBody({
            isNew: start.isNew, name: name.text, service: service, quality: quality,
            folder: folderText.text, search: search.checked, isDefault: isDefault.checked,
            availability: availability, monitor: monitor })
    }
    function indexOfQuality() {
        for (var i = 0; i < qualities.length; ++i)
            if (qualities[i].id === quality)
                return i
        return -1
    }
    function indexOfValue(list, value) {
        for (var i = 0; i < list.length; ++i)
            if (list[i].value === value)
                return i
        return -1
    }

    Flickable {
        width: d.bodyWidth
        height: d.bodyHeight
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: form
            width: parent.width
            spacing: 12
            AdminField {
                id: name
                key: "profile-name"
                width: parent.width
                label: "Name"
                Component.onCompleted: text = d.start.name
            }
            Row {
                visible: d.start.isNew
                spacing: 0
                Repeater {
                    model: [{ label: "Movies", value: "radarr" }, { label: "Shows", value: "sonarr" }]
                    delegate: Button {
                        required property var modelData
                        objectName: "profile-service-" + modelData.value
                        text: modelData.label
                        checkable: true
                        checked: d.service === modelData.value
                        onClicked: {
                            d.service = modelData.value
                            d.quality = undefined
                            checked = Qt.binding(function() { return d.service === modelData.value })
                        }
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 4
                visible: d.qualities.length > 0
                Text { text: "Quality"; color: "#FFB8AFAA"; font.pixelSize: 12; font.weight: 600 }
                ComboBox {
                    objectName: "profile-quality"
                    width: parent.width
                    model: d.qualities
                    textRole: "name"
                    currentIndex: d.indexOfQuality()
                    onActivated: function(i) { d.quality = d.qualities[i].id }
                }
            }
            Column {
                width: parent.width
                spacing: 2
                visible: d.qualities.length === 0
                AdminField {
                    id: qualityId
                    key: "profile-quality-id"
                    width: parent.width
                    label: "Quality profile id"
                    Component.onCompleted: text = d.quality === undefined || d.quality === null ? "" : String(d.quality)
                    Connections {
                        target: qualityId.field
                        function onTextEdited() { d.quality = IntegrationsViews.typedQuality(qualityId.text) }
                    }
                }
                Text {
                    text: "Connect the service to pick from a list."
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
            }
            Column {
                width: parent.width
                spacing: 4
                visible: d.folders.length > 0
                Text { text: "Root folder"; color: "#FFB8AFAA"; font.pixelSize: 12; font.weight: 600 }
                ComboBox {
                    objectName: "profile-folder"
                    width: parent.width
                    model: d.folders
                    currentIndex: d.folders.indexOf(folderText.text)
                    onActivated: function(i) { folderText.text = d.folders[i] }
                }
            }
            AdminField {
                id: folderText
                key: "profile-folder-text"
                width: parent.width
                visible: d.folders.length === 0
                label: "Root folder"
                Component.onCompleted: text = d.start.folder
            }
            Column {
                width: parent.width
                spacing: 4
                readonly property bool radarr: d.service === "radarr"
                readonly property var choices: radarr ? IntegrationsViews.availabilityChoices() : IntegrationsViews.monitorChoices()
                Text {
                    text: parent.radarr ? "Grab it once it is" : "Episodes to get"
                    color: "#FFB8AFAA"; font.pixelSize: 12; font.weight: 600
                }
                ComboBox {
                    objectName: parent.radarr ? "profile-availability" : "profile-monitor"
                    width: parent.width
                    model: parent.choices
                    textRole: "label"
                    // A stored value outside the list shows nothing and is sent back as it is.
                    currentIndex: d.indexOfValue(parent.choices, parent.radarr ? d.availability : d.monitor)
                    onActivated: function(i) {
                        if (parent.radarr)
                            d.availability = parent.choices[i].value
                        else
                            d.monitor = parent.choices[i].value
                    }
                }
            }
            Row {
                width: parent.width
                Text { width: parent.width - search.width; anchors.verticalCenter: parent.verticalCenter; text: "Search right away"; color: "white"; font.pixelSize: 14 }
                Switch { id: search; objectName: "profile-search"; checked: d.start.search }
            }
            Row {
                width: parent.width
                Text { width: parent.width - isDefault.width; anchors.verticalCenter: parent.verticalCenter; text: "Default for this service"; color: "white"; font.pixelSize: 14 }
                Switch { id: isDefault; objectName: "profile-default"; checked: d.start.isDefault }
            }
        }
    }

    actions: [
        AdminTextButton {
            objectName: "profile-cancel"
            label: "Cancel"
            onClicked: d.finish(undefined)
        },
        AccentButton {
            objectName: "profile-save"
            label: "Save"
            compact: true
            action: function() {
                var b = d.body()
                if (b !== undefined)
                    d.finish(b)
            }
        }
    ]
}
