import QtQuick
import QtQuick.Controls
import Ombla

// The card under the top bar that offers the restart into a ready update,
// or says a new version is out that this copy cannot install itself.
Item {
    id: banner
    objectName: "update-banner-slot"
    readonly property alias model: model
    // What the card lies over (the shell's page), seen blurred through it.
    property Item behind: null
    readonly property bool shown: model.bannerKind.length > 0
    // The kind the card shows; kept while a leaving card slides away.
    property string kind: ""
    // The card stands still in its place (its transition is over).
    readonly property bool settled: shown && card.y === 12 && card.opacity === 1
                                    && height === card.height + 12

    implicitHeight: shown ? card.height + 12 : 0
    height: implicitHeight
    Behavior on implicitHeight { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
    clip: true

    UpdateNoticeState { id: model }

    onShownChanged: if (shown) kind = model.bannerKind
    Connections {
        target: model
        function onChanged() { if (model.bannerKind.length > 0) banner.kind = model.bannerKind }
    }
    Component.onCompleted: kind = model.bannerKind

    Item {
        id: card
        objectName: banner.shown ? "update-banner" : ""
        width: Math.min(860, banner.width - 32)
        height: content.implicitHeight + 24
        x: (banner.width - width) / 2
        y: banner.shown ? 12 : -height / 2
        opacity: banner.shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: 420; easing.type: banner.shown ? Easing.OutCubic : Easing.InCubic } }
        Behavior on opacity { NumberAnimation { duration: 420; easing.type: banner.shown ? Easing.OutCubic : Easing.InCubic } }

        // A dark frosted panel: the page under it shows through blurred.
        BackdropFrost {
            anchors.fill: parent
            behind: banner.behind
            moved: card.y + banner.y
            radius: 12
            blur: 18
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: banner.behind ? "#C71C1618" : "#E61C1618"
            border.width: 1
            border.color: "#26FFFFFF"
        }

        Row {
            id: content
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Rectangle {
                width: 34
                height: 34
                radius: 17
                anchors.verticalCenter: parent.verticalCenter
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.slot(7) }
                    GradientStop { position: 1; color: Theme.slot(8) }
                }
                KitIcon {
                    anchors.centerIn: parent
                    name: banner.kind === "moveToApplications" ? "drive_file_move" : "arrow_upward"
                    size: 20
                    color: "#FF0B0809"
                }
            }
            Column {
                width: content.width - 34 - actions.width - 2 * content.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "update-banner-title"
                    width: parent.width
                    text: model.bannerTitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: 700
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "update-banner-hint"
                    width: parent.width
                    visible: text.length > 0
                    text: model.bannerHint
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Row {
                id: actions
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                BannerText {
                    objectName: "update-banner-whats-new"
                    label: "What's new"
                    action: function() { UpdateActions.showWhatsNew(model.release, banner.kind === "ready") }
                }
                AccentButton {
                    objectName: "update-banner-restart"
                    visible: banner.kind === "ready"
                    compact: true
                    label: model.installing ? "Restarting…" : "Restart to update"
                    action: model.installing ? null : function() { UpdateActions.restartToUpdate() }
                    anchors.verticalCenter: parent.verticalCenter
                }
                BannerText {
                    objectName: "update-banner-later"
                    visible: !model.mandatory
                    label: "Later"
                    muted: true
                    action: function() { model.later() }
                }
            }
        }
    }
}
