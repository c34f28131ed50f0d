import QtQuick
import Ombla

// "Finish setting up": the young server's open steps, each with the button
// that gets it done. Nothing while it loads, fails, is missing or is done.
Item {
    id: card
    objectName: "setup-checklist-card"
    // Runs the page's scan.
    property var scanAction: null
    // Opens the invite dialog; gets a function to call once it closed.
    property var inviteAction: null
    // Goes to an admin path ("/admin/settings").
    property var goTo: null

    readonly property var checklist: watch.hasValue ? watch.value : undefined
    readonly property bool shown: AdminViews.checklistShown(checklist)

    implicitHeight: shown ? body.implicitHeight : 0
    height: implicitHeight
    visible: shown

    EntryWatch { id: watch; entry: "adminChecklistProvider" }

    function _run(action) {
        if (action === "scan") {
            if (typeof card.scanAction === "function")
                card.scanAction()
        } else if (action === "invite") {
            if (typeof card.inviteAction === "function")
                card.inviteAction(function() { watch.invalidate() })
        } else if (typeof card.goTo === "function") {
            card.goTo(action === "integrations" ? "/admin/integrations" : "/admin/settings")
        }
    }

    AdminCard {
        id: body
        objectName: "setup-checklist"
        width: card.width
        visible: card.shown
        title: "Finish setting up"

        Column {
            spacing: 4
            Repeater {
                model: card.shown ? card.checklist.items : []
                delegate: Item {
                    id: row
                    required property var modelData
                    readonly property var button: modelData.done ? undefined
                                                  : AdminViews.checklistAction(modelData.id)
                    objectName: "checklist-" + modelData.id
                    width: parent.width
                    height: Math.max(44, texts.implicitHeight + 12)
                    KitIcon {
                        id: mark
                        name: row.modelData.done ? "check_circle" : "radio_button_unchecked"
                        size: 22
                        color: row.modelData.done ? "#FF6FF0D2" : "#FF857B77"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        id: texts
                        anchors.left: mark.right
                        anchors.leftMargin: 14
                        anchors.right: action.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "checklist-label-" + row.modelData.id
                            width: parent.width
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.modelData.done ? "#FF857B77" : "white"
                            font.strikeout: row.modelData.done
                            font.pixelSize: 15
                        }
                        Text {
                            visible: !row.modelData.done && row.modelData.detail !== undefined
                            width: parent.width
                            text: row.modelData.detail !== undefined ? row.modelData.detail : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#FF857B77"
                            font.pixelSize: 13
                        }
                    }
                    AdminTextButton {
                        id: action
                        objectName: "checklist-action-" + row.modelData.id
                        visible: row.button !== undefined
                        width: visible ? implicitWidth : 0
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: row.button !== undefined ? row.button.label : ""
                        onClicked: card._run(row.button.action)
                    }
                }
            }
        }
    }
}
