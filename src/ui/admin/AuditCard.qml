import QtQuick
import Ombla

// The last changes of the people audit log, ten at most; nothing at all
// before the first list, after a failure without one, or when it is empty.
Item {
    id: root
    readonly property var entries: audit.hasValue ? AdminPeople.audit(audit.value) : []
    visible: entries.length > 0
    implicitHeight: visible ? card.implicitHeight : 0

    EntryWatch { id: audit; entry: "adminAuditProvider" }

    AdminCard {
        id: card
        objectName: "audit-card"
        width: root.width
        title: "Recent changes"
        Column {
            spacing: 6
            Repeater {
                model: root.entries
                delegate: Item {
                    required property var modelData
                    required property int index
                    objectName: "audit-" + index
                    width: parent.width
                    height: Math.max(line.implicitHeight, when.implicitHeight)
                    Text {
                        id: line
                        objectName: "audit-text"
                        anchors.left: parent.left
                        anchors.right: when.left
                        anchors.rightMargin: 12
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 14
                    }
                    Text {
                        id: when
                        anchors.right: parent.right
                        visible: modelData.createdAt !== undefined
                        text: visible ? AdminKit.ago(modelData.createdAt) : ""
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
