import QtQuick
import QtQuick.Controls
import Ombla

// Who is in a circle; its managers remove people and add candidates. Once
// the circle leaves the list it only says so.
Popup {
    id: dialog
    property CirclesController controller: null
    property var circles: []
    property int circleId: 0
    readonly property var circle: controller && circleId !== 0 ? controller.circleById(circles, circleId)
                                                               : undefined
    readonly property bool gone: circle === undefined
    readonly property bool manager: !gone && circle.canManage
    // The user's connections as last loaded; who may be added follows them.
    property var people: undefined
    readonly property var addable: {
        dialog.people
        return manager ? controller.addable(circle) : []
    }
    readonly property var me: controller ? controller.myId() : 0

    function show(id) {
        circleId = id
        open()
    }

    objectName: "circle-members"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 40 : 460)
    height: Math.min(implicitHeight, 620)
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        Column {
            id: body
            width: dialog.availableWidth
            spacing: 8
            Text {
                objectName: "circle-gone"
                visible: dialog.gone
                text: "This circle is gone."
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            Text {
                visible: !dialog.gone
                text: dialog.gone ? "" : dialog.circle.label
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: 800
            }
            Repeater {
                model: dialog.gone ? [] : dialog.circle.members
                Item {
                    required property var modelData
                    objectName: "member-" + modelData.user.id
                    width: body.width
                    height: 44
                    UserAvatar {
                        id: face
                        anchors.verticalCenter: parent.verticalCenter
                        size: 30
                        name: modelData.user.name
                        avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                    }
                    Column {
                        anchors.left: face.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: modelData.user.name + (modelData.user.id === dialog.me ? " (you)" : "")
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                        }
                        Text {
                            visible: modelData.manager
                            text: "Manager"
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 12
                        }
                    }
                    KitIconButton {
                        objectName: "member-remove-" + modelData.user.id
                        visible: dialog.manager && modelData.user.id !== dialog.me
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "remove_circle_outline"
                        tooltip: "Remove from " + (dialog.gone ? "" : dialog.circle.name)
                        action: function() { dialog.controller.removeMember(dialog.circle, modelData.user.id) }
                    }
                }
            }
            Rectangle {
                visible: dialog.addable.length > 0
                width: body.width
                height: 1
                color: "#22FFFFFF"
            }
            Text {
                visible: dialog.addable.length > 0
                text: "Add"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Repeater {
                model: dialog.addable
                ItemDelegate {
                    required property var modelData
                    objectName: "member-add-" + modelData.id
                    width: body.width
                    onClicked: dialog.controller.addMember(dialog.circle, modelData.id)
                    contentItem: Row {
                        spacing: 10
                        UserAvatar {
                            size: 30
                            name: modelData.name
                            avatar: modelData.avatar !== undefined ? modelData.avatar : ""
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                        }
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "add_circle_outline"
                            size: 18
                            color: "white"
                        }
                    }
                }
            }
            Button {
                objectName: "members-done"
                anchors.right: parent.right
                flat: true
                text: "Done"
                onClicked: dialog.close()
            }
        }
    }
}
