import QtQuick
import QtQuick.Controls
import Ombla

// The lobby's card for the user's sealed prediction: write it and seal it,
// see that it is sealed (and change it until the predictions lock), and
// see who else has sealed one. Other people's texts never show here.
Rectangle {
    id: root
    property int userId: 0
    property bool editing: false

    EntryWatch { id: game; entry: "predictionsProvider" }
    readonly property var current: game.hasValue ? game.value : null
    readonly property var items: current ? current.view.items : []
    readonly property var mine: {
        for (var i = 0; i < items.length; ++i)
            if (items[i].user.id === userId)
                return items[i]
        return null
    }
    readonly property var others: {
        var out = []
        for (var i = 0; i < items.length; ++i)
            if (items[i].user.id !== userId)
                out.push(items[i])
        return out
    }
    readonly property string block: editing ? "predict-edit" : mine ? "predict-sealed" : "predict-make"

    width: 360
    height: column.implicitHeight + 32
    radius: 18
    color: "#E6161012"
    border.width: 1
    border.color: "#22FFFFFF"
    clip: true
    Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    function edit(prediction) {
        field.text = prediction && prediction.text !== undefined && prediction.text !== null ? prediction.text : ""
        root.editing = true
        Qt.callLater(function() { if (root.editing) field.forceActiveFocus() })
    }
    function seal() {
        if (!game.holder)
            return
        var text = field.text
        game.holder.seal(text).then(function(sentence) {
            if ((sentence === undefined || sentence === null) && text.trim() !== "")
                root.editing = false
        })
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32

        Item {
            width: parent.width
            height: root.block === "predict-edit" ? editBlock.implicitHeight
                  : root.block === "predict-sealed" ? sealedBlock.implicitHeight : makeBlock.implicitHeight

            // Editing.
            Column {
                id: editBlock
                objectName: "predict-edit"
                width: parent.width
                spacing: 8
                opacity: root.block === objectName ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Text {
                    text: "🔮 Your prediction"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.Black
                }
                Row {
                    width: parent.width
                    spacing: 8
                    TextField {
                        id: field
                        objectName: "prediction-field"
                        width: parent.width - sealButton.width - 8
                        placeholderText: "e.g. The dog survives 🐶"
                        placeholderTextColor: "#80FFFFFF"
                        color: "white"
                        font.pixelSize: 14
                        background: Rectangle {
                            implicitHeight: 40
                            radius: 10
                            color: "#1AFFFFFF"
                            border.width: 1
                            border.color: "#33FFFFFF"
                        }
                        maximumLength: 200
                        enabled: root.editing
                        onAccepted: root.seal()
                        Keys.onEscapePressed: (event) => { root.editing = false; event.accepted = true }
                    }
                    Button {
                        id: sealButton
                        objectName: "prediction-seal"
                        enabled: root.editing && !(root.current && root.current.saving)
                        onClicked: root.seal()
                        contentItem: Text {
                            text: "✉️ Seal it"
                            textFormat: Text.PlainText
                            color: "black"
                            font.pixelSize: 14
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            implicitWidth: 96
                            implicitHeight: 40
                            radius: 20
                            color: "white"
                            opacity: sealButton.enabled ? 1 : 0.5
                        }
                    }
                }
                Text {
                    objectName: "prediction-counter"
                    text: field.length + "/200"
                    textFormat: Text.PlainText
                    color: "#FF857B77"
                    font.pixelSize: 11
                }
                Text {
                    objectName: "prediction-error"
                    visible: root.current !== null && root.current.error !== undefined && root.current.error !== null
                    text: visible ? root.current.error : ""
                    textFormat: Text.PlainText
                    color: "#FFFFB4A9"
                    font.pixelSize: 12
                }
            }

            // Nothing sealed yet.
            Item {
                id: makeBlock
                objectName: "predict-make"
                width: parent.width
                implicitHeight: makeRow.implicitHeight
                opacity: root.block === objectName ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Row {
                    id: makeRow
                    spacing: 12
                    Text {
                        text: "🔮"
                        textFormat: Text.PlainText
                        font.pixelSize: 30
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: "Make a prediction"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 16
                            font.weight: Font.Black
                        }
                        Text {
                            text: "Sealed until the end. Whoever's right picks next."
                            textFormat: Text.PlainText
                            color: "#FF9A918D"
                            font.pixelSize: 12
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: makeBlock.visible && root.block === "predict-make"
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.edit(null)
                }
            }

            // Sealed.
            Row {
                id: sealedBlock
                objectName: "predict-sealed"
                width: parent.width
                spacing: 14
                opacity: root.block === objectName ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                SealIn {
                    anchors.verticalCenter: parent.verticalCenter
                    Envelope { width: 54 }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 54 - 14 - (editButton.visible ? editButton.width + 14 : 0)
                    Text {
                        text: "Sealed ✉️"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                        font.weight: Font.Black
                    }
                    Text {
                        objectName: "predict-sealed-line"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.mine && root.mine.locked ? "Locked in. Opens at the end."
                                                            : "Your guess stays secret until the end."
                        textFormat: Text.PlainText
                        color: "#FF9A918D"
                        font.pixelSize: 12
                    }
                }
                Button {
                    id: editButton
                    objectName: "prediction-edit"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.mine !== null && !root.mine.locked
                    flat: true
                    text: "Edit"
                    onClicked: root.edit(root.mine)
                    contentItem: Text {
                        text: "Edit"
                        textFormat: Text.PlainText
                        color: "#FF6FF0D2"
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Repeater {
            model: root.others
            Column {
                required property var modelData
                width: column.width
                Item { width: 1; height: 12 }
                Row {
                    objectName: "other-sealed-" + modelData.user.id
                    spacing: 10
                    UserAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 26
                        name: modelData.user.name
                        avatar: modelData.user.avatar ? modelData.user.avatar : ""
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.user.name + " sealed theirs ✉️"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                    SealIn {
                        anchors.verticalCenter: parent.verticalCenter
                        Envelope { width: 30 }
                    }
                }
            }
        }
    }
}
