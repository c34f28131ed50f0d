import QtQuick
import QtQuick.Controls
import Ombla

// The episodes of the season shown: "Download season" and the season menu
// in the header, the season's overview, then one row per episode. The page
// keeps the user's choice of season; this section only hands it over.
Column {
    id: section
    objectName: "title-episodes"
    property var detail: null
    property var season: null
    property int seasonIndex: -1
    // Called with the season number the user picked.
    property var choose: null
    // How many rows exist yet (the page builds them over its first
    // frames); -1: all of them.
    property int shownRows: -1

    function downloadSeason() {
        var text = CardActions.downloadSeason(detail, season)
        var host = CardRules.lookUp(section, "snackHost")
        if (host)
            host.show(text, 0)
    }

    Item {
        width: section.width
        height: Math.max(heading.implicitHeight, tools.height)
        Text {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: "Episodes"
            font.pixelSize: 26
            font.bold: true
            color: "white"
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            SecondaryButton {
                objectName: "download-season"
                anchors.verticalCenter: parent.verticalCenter
                visible: section.season !== null && TitleRules.seasonHasFiles(section.season)
                compact: true
                label: "Download season"
                icon: "download_for_offline"
                action: section.downloadSeason
            }
            ComboBox {
                id: menu
                objectName: "title-season"
                anchors.verticalCenter: parent.verticalCenter
                width: 260
                model: section.detail ? section.detail.seasons.map(function(s) {
                    return { label: TitleRules.seasonMenuText(s), value: s.seasonNumber }
                }) : []
                textRole: "label"
                valueRole: "value"
                currentIndex: section.seasonIndex
                // The box sets the menu's height: the style's own is sized
                // for its underline and squashed this box to a sliver.
                background: Rectangle {
                    implicitHeight: 40
                    color: "#FF141414"
                    border.color: "#FF555555"
                    border.width: 1
                    radius: 4
                }
                contentItem: Text {
                    leftPadding: 12
                    text: menu.displayText
                    color: "white"
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onActivated: function(index) {
                    var value = valueAt(index)
                    if (value !== undefined && typeof section.choose === "function")
                        section.choose(value)
                }
            }
        }
    }
    Text {
        width: section.width
        visible: text !== ""
        topPadding: 10
        text: section.season && section.season.overview !== undefined ? section.season.overview : ""
        textFormat: Text.PlainText
        color: "#FF9E9E9E"
        lineHeight: 1.4
        wrapMode: Text.WordWrap
    }
    Item { width: 1; height: 16 }
    Repeater {
        model: section.season ? section.season.episodes : []
        Loader {
            id: slot
            required property var modelData
            required property int index
            width: section.width
            active: section.shownRows < 0 || index < section.shownRows
            sourceComponent: EpisodeRow {
                width: section.width
                detail: section.detail
                episode: slot.modelData
            }
        }
    }
}
