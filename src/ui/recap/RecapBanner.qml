import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Ombla

// The home page's invitation to a year's recap: a warm gradient banner
// with the year behind its title, a line of headline numbers and "Watch
// our story". A click anywhere opens the story of that year on top.
Item {
    id: banner
    objectName: "recap-banner"
    property int year: 0
    property var router: null
    // The window's width decides the layout, not the banner's own.
    property real windowWidth: Window.width

    readonly property bool wide: RecapBannerRules.wide(windowWidth)
    readonly property bool hovered: mouse.containsMouse
    // The numbers only while a recap is at hand; the general line while it
    // loads or has failed.
    EntryWatch {
        id: recap
        entry: "recapProvider"
        arg: banner.year
        active: banner.year > 0
    }
    readonly property string line: RecapBannerRules.line(
        !recap.loading && recap.error === "" && recap.hasValue ? recap.value : undefined)

    implicitHeight: wide ? 150 : 128
    height: implicitHeight
    Behavior on height { NumberAnimation { duration: 220 } }
    scale: hovered ? 1.01 : 1
    Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    RectangularGlow {
        anchors.fill: box
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        glowRadius: banner.hovered ? 15 : 8
        spread: 0
        cornerRadius: 8 + glowRadius
        color: Qt.rgba(1, 0x5A / 255, 0x36 / 255, banner.hovered ? 0.45 : 0.2)
        Behavior on glowRadius { NumberAnimation { duration: 220 } }
    }
    Rectangle {
        id: box
        anchors.fill: parent
        radius: 8
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FF6B1A10" }
            GradientStop { position: 0.35; color: "#FFFF5A36" }
            GradientStop { position: 0.7; color: "#FFFF4F9A" }
            GradientStop { position: 1; color: "#FF6A2BB8" }
        }

        // The year, cut by the banner's edges.
        Text {
            anchors.right: parent.right
            anchors.rightMargin: -10
            y: -30
            height: parent.height + 60
            verticalAlignment: Text.AlignVCenter
            text: String(banner.year)
            textFormat: Text.PlainText
            color: "#21FFFFFF"
            font.pixelSize: banner.wide ? 190 : 150
            font.weight: 900
            font.letterSpacing: -8
            lineHeight: 1.0
        }

        // One sweep of light from left to right when the banner first shows.
        property real shine: 0
        NumberAnimation on shine {
            from: 0
            to: 1
            duration: 1800
            easing.type: Easing.InOutCubic
        }
        LinearGradient {
            objectName: "recap-banner-shine"
            anchors.fill: parent
            visible: box.shine > 0 && box.shine < 1
            start: Qt.point((3.2 * box.shine - 1.6 + 1) / 2 * width, 0)
            end: Qt.point((3.2 * box.shine - 1.0 + 1) / 2 * width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: "#00FFFFFF" }
                GradientStop { position: 0.5; color: "#33FFFFFF" }
                GradientStop { position: 1; color: "#00FFFFFF" }
            }
        }

        Row {
            anchors.fill: parent
            anchors.leftMargin: banner.wide ? 32 : 24
            anchors.rightMargin: banner.wide ? 32 : 24
            spacing: 16
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - pill.width - parent.spacing
                spacing: 4
                Text {
                    text: "OUR YEAR"
                    textFormat: Text.PlainText
                    color: "#F2FFFFFF"
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 3
                }
                Text {
                    objectName: "recap-banner-title"
                    width: parent.width
                    text: "Our " + banner.year + " in movies"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: banner.wide ? 34 : 28
                    font.weight: 900
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "recap-banner-line"
                    width: parent.width
                    text: banner.line
                    textFormat: Text.PlainText
                    color: "#F2FFFFFF"
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Rectangle {
                id: pill
                objectName: "recap-banner-pill"
                anchors.verticalCenter: parent.verticalCenter
                width: pillRow.implicitWidth + 36
                height: pillRow.implicitHeight + 20
                radius: height / 2
                color: banner.hovered ? "white" : "#EBFFFFFF"
                Behavior on color { ColorAnimation { duration: 200 } }
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "play_arrow"
                        size: 22
                        color: "black"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Watch our story"
                        textFormat: Text.PlainText
                        color: "black"
                        font.pixelSize: 15
                        font.weight: 800
                    }
                }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (banner.router) banner.router.push("/recap?year=" + banner.year)
    }
}
