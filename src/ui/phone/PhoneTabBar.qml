import QtQuick
import QtQuick.Controls
import Ombla

// The phone layout's tab bar: each tab's icon (its selected icon in the
// accent colour when chosen) with its badge, and its label.
Rectangle {
    id: bar
    property var tabs: []
    property int selected: -1
    property int downloads: 0
    property bool social: false
    property int requests: 0
    signal chosen(string route)

    objectName: "phone-tabs"
    height: 64
    color: "#F20B0809"

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            delegate: Item {
                id: tab
                readonly property bool chosenTab: index === bar.selected
                readonly property int badge: PhoneRules.badgeFor(modelData.route, bar.downloads,
                                                                 bar.social, bar.requests)
                objectName: modelData.key
                width: bar.width / Math.max(1, bar.tabs.length)
                height: bar.height
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label

                Rectangle {
                    objectName: "indicator"
                    visible: tab.chosenTab
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    width: 56
                    height: 30
                    radius: 15
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                }
                KitIcon {
                    id: glyph
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 11
                    size: 24
                    name: tab.chosenTab ? modelData.selectedIcon : modelData.icon
                    color: tab.chosenTab ? Theme.accent : "#FFB8AFAA"
                }
                CountDot {
                    objectName: "badge"
                    visible: tab.badge > 0
                    count: tab.badge
                    x: glyph.x + glyph.width - 6
                    y: glyph.y - 4
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 42
                    text: modelData.label
                    color: tab.chosenTab ? "white" : "#FFB8AFAA"
                    font.pixelSize: 12
                    font.weight: tab.chosenTab ? Font.DemiBold : Font.Normal
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.chosen(modelData.route)
                }
            }
        }
    }
}
