import QtQuick
import Ombla

// One of the user's requests: artwork, name, meta line, the state chip
// and its detail, progress, what this computer has, the notes, and the
// buttons the state allows.
Rectangle {
    id: tile
    property var request: null
    property var router: null
    property Item snackHost: null
    property int downloadsRevision: 0
    property bool wide: true
    readonly property var local: RequestRules.localFor(request, downloadsRevision)
    readonly property var copy: RequestRules.copy(request, local)
    readonly property color toneColor: RequestRules.tone(copy ? copy.tone : "waiting").color
    readonly property var buttons: RequestRules.tileButtons(request, local)
    signal cancelAsked(var request)
    signal downloadAsked(var request)

    objectName: request ? "request-" + request.id : "request"
    color: Theme.slot(1)
    radius: 6
    implicitHeight: Math.max(art.height, info.implicitHeight) + 24

    Rectangle { width: 3; height: parent.height; color: tile.toneColor; radius: 1 }

    ArtView {
        id: art
        x: 15; y: 12
        width: tile.wide ? 192 : 160
        height: width * 9 / 16
        path: tile.request ? (tile.request.backdropUrl || tile.request.posterUrl || "") : ""
        artWidth: Art.bucket(width)
        label: tile.request ? tile.request.name : ""
        showLabel: true
    }

    Column {
        id: info
        anchors.left: art.right
        anchors.leftMargin: 16
        anchors.right: actions.left
        anchors.rightMargin: 16
        y: 12
        spacing: 6
        Text {
            objectName: "request-name"
            width: parent.width
            text: tile.request ? tile.request.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Text {
            objectName: "request-meta"
            width: parent.width
            text: RequestRules.metaLine(tile.request)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Row {
            spacing: 10
            width: parent.width
            RequestStatusChip {
                id: chip
                maxLabelWidth: info.width * 0.6
                label: tile.copy ? tile.copy.title : ""
                tone: tile.copy ? tile.copy.tone : "waiting"
                fontSize: 12
            }
            Text {
                objectName: "request-detail"
                visible: !!(tile.request && tile.request.status !== "declined" && text !== "")
                width: parent.width - chip.width - 10
                text: tile.copy && tile.copy.detail !== undefined ? tile.copy.detail : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        ThinProgress {
            objectName: "request-progress"
            visible: !!(tile.request && tile.request.status === "downloading" && tile.copy && tile.copy.progress !== undefined)
            width: Math.min(420, parent.width)
            height: 4
            value: tile.copy && tile.copy.progress !== undefined ? tile.copy.progress : 0
            fillColor: "#FFF5C518"
        }
        RequestLocalLine {
            visible: !!(tile.copy && tile.copy.localLine !== undefined)
            text: tile.copy && tile.copy.localLine !== undefined ? tile.copy.localLine : ""
            downloading: !!(tile.local && tile.local.unfinished > 0)
            router: tile.router
        }
        Text {
            objectName: "request-note"
            visible: !!(tile.request && tile.request.note !== "")
            width: parent.width
            text: tile.request ? "“" + tile.request.note + "”" : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#FFD9D2CE"
            font.italic: true
            font.pixelSize: 13
        }
        Row {
            visible: !!(tile.request && tile.request.adminNote !== "")
            spacing: 6
            KitIcon { name: "favorite"; size: 13; color: "#FFFFB3C1"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "request-admin-note"
                text: tile.request ? tile.request.adminNote : ""
                textFormat: Text.PlainText
                color: "#FFFFB3C1"
                font.pixelSize: 13
            }
        }
    }

    // _RequestActions: a column of buttons, all as wide as the widest.
    Column {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        spacing: 8
        width: {
            var w = 0
            for (var i = 0; i < buttonRepeater.count; ++i) {
                var l = buttonRepeater.itemAt(i)
                if (l && l.item)
                    w = Math.max(w, l.item.implicitWidth)
            }
            return w
        }
        Repeater {
            id: buttonRepeater
            model: tile.buttons
            Loader {
                required property var modelData
                property var spec: modelData
                width: actions.width
                sourceComponent: modelData.primary ? primaryButton : secondaryButton
            }
        }
    }
    Component {
        id: primaryButton
        PrimaryButton {
            objectName: parent && parent.spec ? parent.spec.key : ""
            compact: true
            label: parent && parent.spec ? parent.spec.label : ""
            icon: parent && parent.spec ? parent.spec.icon : ""
            action: function() { tile.act(parent.spec) }
        }
    }
    Component {
        id: secondaryButton
        SecondaryButton {
            objectName: parent && parent.spec ? parent.spec.key : ""
            compact: true
            label: parent && parent.spec ? parent.spec.label : ""
            icon: parent && parent.spec ? parent.spec.icon : ""
            action: function() { tile.act(parent.spec) }
        }
    }
    function act(spec) {
        if (spec.action === "cancel")
            cancelAsked(request)
        else if (spec.action === "download")
            downloadAsked(request)
        else if (router)
            router.go(spec.route)
    }
}
