import QtQuick
import QtQuick.Controls
import Ombla

// One download manager's card. Its edits live as long as the card: the
// page makes a new card when the saved address changes (its key), so a
// re-read with the same address keeps what was typed.
AdminCard {
    id: card
    property string service: "radarr"
    // The saved connection, or undefined when there is none.
    property var connection: undefined
    // The page's confirmation dialog.
    property var confirm: null

    readonly property bool hasConnection: connection !== undefined && connection !== null
    readonly property string displayName: IntegrationsViews.serviceName(service)
    // The edit state, taken from the saved connection once, when the card
    // is made: later reads of the same connection leave the edits alone.
    property var maps: []
    property bool enabledEdit: true
    Component.onCompleted: {
        url.text = hasConnection ? connection.baseUrl : ""
        web.text = hasConnection && connection.webUrl !== undefined ? connection.webUrl : ""
        enabledEdit = hasConnection ? connection.enabled : true
        maps = IntegrationsViews.savedMappings(connection)
    }

    objectName: "arr-card-" + service
    title: displayName
    trailing: Component {
        Text {
            objectName: "arr-status-" + card.service
            text: IntegrationsViews.arrStatus(card.connection)
            textFormat: Text.PlainText
            color: IntegrationsViews.arrConnected(card.connection) ? "#FF6FF0D2" : "#FFB8AFAA"
            font.pixelSize: 13
            font.weight: 600
        }
    }

    ArrCardState { id: arr; context: card; service: card.service }

    function edits() {
        var rows = []
        for (var i = 0; i < maps.length; ++i)
            rows.push([maps[i][0], maps[i][1]])
        return { url: url.text, key: keyField.text, web: web.text, enabled: card.enabledEdit, maps: rows }
    }
    function setMap(i, side, text) {
        maps[i][side] = text
    }
    function addMap() {
        var next = maps.slice()
        next.push(["", ""])
        maps = next
    }
    function dropMap(i) {
        var next = maps.slice()
        next.splice(i, 1)
        maps = next
    }

    Column {
        spacing: 12

        Row {
            width: parent.width
            spacing: 12
            AdminField {
                id: url
                key: "arr-url-" + card.service
                width: (parent.width - 12) * 0.6
                label: "Address (as the server reaches it)"
                hint: IntegrationsViews.addressHint(card.service)
            }
            AdminField {
                id: keyField
                key: "arr-key-" + card.service
                width: (parent.width - 12) * 0.4
                label: "API key"
                secret: true
                hint: IntegrationsViews.savedHint(card.hasConnection && card.connection.apiKeySet)
            }
        }
        AdminField {
            id: web
            key: "arr-web-" + card.service
            width: parent.width
            label: "Browser address for \"Open in…\" links (optional)"
        }
        Column {
            width: parent.width
            spacing: 2
            Text {
                text: "Path mappings"
                color: "white"
                font.pixelSize: 15
                font.weight: 600
            }
            Text {
                width: parent.width
                text: "When it saves to a different path than this server sees, e.g. /movies → /media/movies."
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
        }
        Repeater {
            model: card.maps.length
            delegate: Row {
                required property int index
                width: parent ? parent.width : 0
                spacing: 8
                TextField {
                    objectName: "map-arr-" + card.service + "-" + index
                    width: (parent.width - 88) / 2
                    placeholderText: card.displayName + " path"
                    text: card.maps[index] ? card.maps[index][0] : ""
                    onTextEdited: card.setMap(index, 0, text)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "→"
                    color: "#FFB8AFAA"
                    font.pixelSize: 16
                }
                TextField {
                    objectName: "map-server-" + card.service + "-" + index
                    width: (parent.width - 88) / 2
                    placeholderText: "Path on this server"
                    text: card.maps[index] ? card.maps[index][1] : ""
                    onTextEdited: card.setMap(index, 1, text)
                }
                KitIconButton {
                    objectName: "map-remove-" + card.service + "-" + index
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    tooltip: "Remove"
                    action: function() { card.dropMap(index) }
                }
            }
        }
        AdminTextButton {
            objectName: "add-mapping-" + card.service
            label: "Add a mapping"
            icon: "add"
            onClicked: card.addMap()
        }
        AdminSwitchRow {
            width: parent.width
            key: "arr-enabled-" + card.service
            title: "Send requests to it"
            value: card.enabledEdit
            compact: true
            changedAction: function(on) { card.enabledEdit = on }
        }
        Text {
            objectName: "arr-test-" + card.service
            visible: arr.result !== ""
            width: parent.width
            text: arr.result
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: arr.resultOk ? "#FF6FF0D2" : "#FFFFB86B"
            font.pixelSize: 14
        }
        Row {
            spacing: 10
            SecondaryButton {
                objectName: "arr-test-btn-" + card.service
                label: "Test"
                compact: true
                action: arr.testing ? null : function() { arr.test(card.edits()) }
            }
            AccentButton {
                objectName: "arr-save-" + card.service
                label: "Save"
                compact: true
                action: arr.testing ? null : function() { arr.save(card.edits(), card.connection) }
            }
            AdminTextButton {
                objectName: "arr-remove-" + card.service
                visible: card.hasConnection
                anchors.verticalCenter: parent.verticalCenter
                label: "Disconnect"
                tint: "#FFFF5A5F"
                onClicked: card.confirm.ask("Disconnect", "Requests stop going to it until you connect it again.",
                                            "Disconnect " + card.displayName + "?", true, function(yes) {
                                                if (yes && card)
                                                    arr.remove()
                                            })
            }
        }
    }
}
