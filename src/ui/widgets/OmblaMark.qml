import QtQuick
import Ombla

// The product mark, 44/28 of its height wide.
MarkPainter {
    property real markHeight: 28
    height: markHeight
    width: markHeight * 44 / 28
}
