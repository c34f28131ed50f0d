import QtQuick
import Ombla

// The rounded bubble of a chat message: 18 px corners, the tail corner
// 5 px when pointed; the user's own messages warm, the others' dark, both
// over a soft shadow. The shape is one mesh (ChatBubbleShape); what it
// holds sits 14 px from the sides, 9 px from the top and 10 px from the
// bottom.
ChatBubbleShape {
    id: root
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 28
    implicitHeight: holder.childrenRect.height + 19

    Item {
        id: holder
        x: 14
        y: 9
        width: root.width - 28
        height: root.height - 19
    }
}
