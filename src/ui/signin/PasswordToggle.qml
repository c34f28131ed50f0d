import QtQuick
import QtQuick.Controls
import Ombla

// The show/hide button of the page's password fields; one press shows or
// hides every password field of the page at once.
ToolButton {
    id: toggle
    property SignInPage page: null

    objectName: "password-toggle"
    focusPolicy: Qt.NoFocus
    ToolTip.visible: hovered
    ToolTip.text: page ? page.passwordToggleTip : ""
    Accessible.name: page ? page.passwordToggleTip : ""
    contentItem: KitIcon {
        name: toggle.page && toggle.page.showPassword ? "visibility_off" : "visibility"
        size: 20
        color: "#FF857B77"
    }
    background: null
    onClicked: if (page) page.togglePassword()
}
