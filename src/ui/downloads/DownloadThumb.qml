import QtQuick
import Ombla

// A 16:9 picture of a download: its still, else backdrop, else poster.
ArtView {
    property string thumbPath: ""
    property string titleName: ""
    property var titleId: 0
    property real thumbWidth: 150
    width: thumbWidth
    height: thumbWidth * 9 / 16
    path: thumbPath
    artWidth: 342
    label: titleName
    showLabel: true
    seed: titleId
}
