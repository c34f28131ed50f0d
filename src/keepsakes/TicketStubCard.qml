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

    TicketStub {
        anchors.centerIn: parent
        rotation: -0.035 * 180 / Math.PI
        antialiasing: true
        keepsake: card.keepsake
        number: card.number
    }
}
