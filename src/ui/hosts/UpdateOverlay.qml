import QtQuick
import QtQuick.Controls
import Ombla

// The outermost of the update views: the app inside, the "updated" toast
// above everything, and the dialogs the update actions ask for (the
// removal dialog among them, which must outlive the page that asked).
Item {
    id: overlay
    default property alias content: inner.data
    // A function returning the root navigator item, or null.
    property var navigatorContext: null
    readonly property alias toast: toastModel
    // What is open now (tests look at it).
    property Popup openPopup: null
    readonly property alias snack: snackItem

    Item {
        id: inner
        anchors.fill: parent
    }

    UpdatedToastState { id: toastModel }

    function context() {
        return typeof navigatorContext === "function" ? navigatorContext() : null
    }

    function present(component, properties) {
        const popup = component.createObject(overlay, properties)
        openPopup = popup
        popup.closed.connect(function() {
            if (overlay.openPopup === popup)
                overlay.openPopup = null
            popup.destroy()
        })
        popup.open()
        return popup
    }

    function showWhatsNew(release, offerRestart) {
        present(sheetComponent, { release: release, offerRestart: offerRestart })
    }

    Connections {
        target: UpdateActions
        function onWaitWanted() { overlay.present(waitComponent, {}) }
        function onRestartFailed(message) { snackItem.show(message) }
        function onWhatsNewWanted(release, offerRestart) { overlay.showWhatsNew(release, offerRestart) }
        function onRemoveAppWanted() { overlay.present(removeComponent, {}) }
    }

    Component {
        id: sheetComponent
        WhatsNewSheet {}
    }
    Component {
        id: waitComponent
        UpdateWaitDialog {}
    }
    Component {
        id: removeComponent
        RemoveAppDialog {}
    }

    Rectangle {
        id: toastItem
        objectName: toastModel.shown ? "updated-toast" : ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: overlay.height - 28 - height + (toastModel.shown ? 0 : height * 0.6)
        opacity: toastModel.shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: 380; easing.type: Easing.OutBack } }
        Behavior on opacity { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }
        width: toastRow.implicitWidth + 28
        height: 44
        radius: height / 2
        color: "#F21C1618"
        border.width: 1
        border.color: "#26FFFFFF"
        Row {
            id: toastRow
            anchors.centerIn: parent
            spacing: 8
            KitIcon {
                name: "check_circle"
                size: 20
                color: "#FF6FF0D2"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "updated-toast-text"
                text: toastModel.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.weight: 700
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: toastModel.hasNotes
                text: "  ·  "
                color: "#FFB8AFAA"
                anchors.verticalCenter: parent.verticalCenter
            }
            BannerText {
                objectName: "updated-toast-whats-new"
                visible: toastModel.hasNotes
                label: "What's new"
                action: function() {
                    const release = toastModel.dismissForWhatsNew()
                    if (overlay.context())
                        overlay.showWhatsNew(release, false)
                }
            }
            CircleIconButton {
                objectName: "updated-toast-close"
                size: 28
                icon: "close"
                tooltip: "Close"
                action: function() { toastModel.dismiss() }
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    SettingsSnack {
        id: snackItem
        objectName: "update-snack"
    }
}
