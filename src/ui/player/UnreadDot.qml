import QtQuick
import Ombla

// The accent dot of something unread, ringed in black.
Rectangle {
    width: 11
    height: 11
    radius: 5.5
    color: Theme.accent
    border.color: "black"
    border.width: 2
}
