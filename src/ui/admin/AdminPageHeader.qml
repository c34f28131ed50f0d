import QtQuick
import Ombla

// The heading at the top of every admin page: title and subtitle as one
// block, the page's buttons pushed to the right end; on a narrow window the
// buttons move under the title and wrap themselves.
Item {
    id: header
    property string title: ""
    property string subtitle: ""
    default property alias actions: actionRow.data

    // The actions' width on one line, from the buttons themselves: the
    // row's own width follows the choice, so it cannot make it.
    readonly property real actionsWidth: {
        var w = 0
        var kids = actionRow.children
        for (var i = 0; i < kids.length; ++i)
            w += kids[i].implicitWidth + (i > 0 ? actionRow.spacing : 0)
        return w
    }
    readonly property bool stacked: titleBlock.implicitWidth + actionsWidth + 16 > width
    implicitHeight: stacked ? titleBlock.implicitHeight + 12 + actionRow.height
                            : Math.max(titleBlock.implicitHeight, actionRow.height)

    Column {
        id: titleBlock
        width: Math.min(implicitWidth, header.width)
        spacing: 4
        Text {
            objectName: "admin-page-title"
            width: Math.min(implicitWidth, header.width)
            text: header.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 30
            font.weight: 800
        }
        Text {
            objectName: "admin-page-subtitle"
            visible: header.subtitle !== ""
            width: Math.min(implicitWidth, header.width)
            text: header.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
    }
    Flow {
        id: actionRow
        spacing: 10
        width: header.stacked ? header.width : header.actionsWidth
        x: header.stacked ? 0 : header.width - width
        y: header.stacked ? titleBlock.implicitHeight + 12 : (header.height - height) / 2
        layoutDirection: header.stacked ? Qt.LeftToRight : Qt.RightToLeft
    }
}
