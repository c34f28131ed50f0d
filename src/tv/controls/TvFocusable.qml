import QtQuick
import Ombla

// The one wrapper under every control a remote can reach: it registers
// with TV focus, wears the amber ring and glow while focused (whatever look
// the user chose), grows a little, takes clicks over its whole rectangle
// and answers the activate request of select by emitting `selected`. All
// of that lives in the item underneath, which makes the ring only while it
// shows, so an unfocused card costs its content and little more.
TvFocusableItem {
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: selected()
    Component.onCompleted: _register()
}
