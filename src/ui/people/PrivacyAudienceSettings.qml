import QtQuick
import QtQuick.Controls
import Ombla

// Who sees the user's place, online dot, downloads and activity, who may
// invite them, whose reactions replay, and whether their username finds
// them. A pick shows once the server's saved privacy is back; a failed
// save leaves its sentence in red under the rows. Nothing at all unless
// the server keeps one audience per kind of thing.
Column {
    id: settings
    objectName: "privacy-audience"
    readonly property alias model: privacy
    visible: privacy.shown

    PrivacyAudienceState { id: privacy }

    // One settings row: the muted icon, the title over the subtitle, then
    // the control; a thin line under it. In a narrow window the control
    // goes under the texts, as the other settings rows do, so the texts
    // keep the row's width instead of a word a line.
    component PrivacyLine: Item {
        id: line
        property string icon: ""
        property string title: ""
        property string subtitle: ""
        default property alias control: slot.data
        readonly property bool stacked: KitRules.stacks(width, slot.children.length > 0)
        implicitHeight: stacked ? texts.implicitHeight + 10 + slot.height + 24
                                : Math.max(texts.implicitHeight, slot.childrenRect.height) + 24
        KitIcon {
            id: glyph
            x: 16
            y: 14
            name: line.icon
            size: 22
            color: "#FF9C928D"
        }
        Column {
            id: texts
            anchors.left: glyph.right
            anchors.leftMargin: 16
            anchors.right: line.stacked ? parent.right : slot.left
            anchors.rightMargin: line.stacked ? 16 : 12
            y: 12
            spacing: 3
            Label {
                width: parent.width
                text: line.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFF4EEEB"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Label {
                width: parent.width
                text: line.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FF9C928D"
                font.pixelSize: 13
                lineHeight: 1.4
            }
        }
        Item {
            id: slot
            x: line.stacked ? texts.x : line.width - 16 - width
            y: line.stacked ? texts.y + texts.implicitHeight + 10 : (line.height - height) / 2
            width: childrenRect.width
            height: childrenRect.height
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }
    }

    Repeater {
        model: privacy.rows
        delegate: PrivacyLine {
            readonly property var row: modelData
            objectName: row.key
            width: settings.width
            icon: row.icon
            title: row.title
            subtitle: row.subtitle
            ComboBox {
                id: choice
                objectName: row.key + "-choice"
                width: 220
                flat: true
                model: row.choices
                textRole: "label"
                valueRole: "value"
                readonly property int shownIndex: {
                    for (var i = 0; i < row.choices.length; ++i)
                        if (row.choices[i].value === row.shown)
                            return i
                    return 0
                }
                currentIndex: shownIndex
                popup.background: Rectangle {
                    color: Theme.slot(2)
                    radius: 8
                    border.width: 1
                    border.color: "#22FFFFFF"
                }
                onActivated: function(index) {
                    privacy.pick(row.key, row.choices[index].value)
                    // The stored value shows until the saved one arrives.
                    currentIndex = Qt.binding(function() { return choice.shownIndex })
                }
            }
        }
    }

    PrivacyLine {
        objectName: "privacy-by-username-row"
        width: settings.width
        icon: "alternate_email"
        title: "Requests by username"
        subtitle: privacy.byUsernameSubtitle
        Switch {
            id: byUsername
            objectName: "privacy-by-username"
            checked: privacy.byUsername
            onToggled: {
                privacy.setByUsername(checked)
                checked = Qt.binding(function() { return privacy.byUsername })
            }
        }
    }

    PrivacyLine {
        objectName: "privacy-owner"
        width: settings.width
        icon: "info"
        title: privacy.infoTitle
        subtitle: privacy.infoText
    }

    Label {
        objectName: "privacy-error"
        visible: privacy.error !== ""
        width: settings.width - 32
        x: 16
        topPadding: 10
        bottomPadding: 10
        text: privacy.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFFF5A5F"
        font.pixelSize: 13
    }
}
