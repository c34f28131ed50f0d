import QtQuick
import Ombla

// A ticket stub framed for sharing: on the dark card with its two glows,
// turned about 2° anticlockwise. 16:9, captured at twice its size.
StubCardBackdrop {
    id: card
    objectName: "ticket-stub-card"
    property var keepsake: null
    property int number: 1

    width: 600
    height: 337.5

    // The stub is drawn flat into one picture, at the capture's twice its
    // size, and that picture is turned: every edge inside it (the poster's,
    // the chips') is then smoothed alike, where items turned one by one
    // left the poster's sides stepped. The room for the shadows keeps the
    // picture's own edge clear.
    Item {
        anchors.centerIn: parent
        width: stub.width + 2 * stub.shadowMargin
        height: stub.height + 2 * stub.shadowMargin
        rotation: -0.035 * 180 / Math.PI
        layer.enabled: true
        layer.smooth: true
        layer.mipmap: true
        layer.textureSize: Qt.size(2 * width, 2 * height)
        TicketStub {
            id: stub
            x: shadowMargin
            y: shadowMargin
            keepsake: card.keepsake
            number: card.number
        }
    }
}
