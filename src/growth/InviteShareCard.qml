import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The invite picture: who invites and where, the QR code of the link and
// the code. Without an inviter or a server it says neither.
ShareCardFrame {
    id: card
    objectName: "invite-picture"
    // What the QR code carries: the invite's link, or its code.
    property string link: ""
    property string code: ""
    property string inviter: ""
    property string server: ""

    Row {
        width: parent.width
        height: parent.height
        spacing: 24

        Column {
            id: words
            width: parent.width - qrColumn.width - parent.spacing
            height: parent.height
            readonly property real free: Math.max(0, height - wordmark.height - headline.height
                                                  - lead.height - 10 - line.height - footer.height)
            Wordmark {
                id: wordmark
                markHeight: 22
            }
            Item { width: 1; height: words.free / 2 }
            Text {
                id: headline
                objectName: "invite-card-headline"
                width: words.width
                text: ShareCards.inviteHeadline(card.inviter)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: "Roboto"
                font.pixelSize: 34
                font.weight: 900
                font.letterSpacing: -0.8
                lineHeight: 1.05
            }
            Row {
                id: lead
                Text {
                    id: leadText
                    objectName: "invite-card-lead"
                    text: ShareCards.inviteLead(card.inviter)
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: "Roboto"
                    font.pixelSize: 34
                    font.weight: 900
                    font.letterSpacing: -0.8
                    lineHeight: 1.15
                }
                Item {
                    width: product.implicitWidth
                    height: product.implicitHeight
                    Text {
                        id: product
                        objectName: "invite-card-product"
                        text: "Ombla"
                        textFormat: Text.PlainText
                        visible: false
                        font.family: "Roboto"
                        font.pixelSize: 34
                        font.weight: 900
                        font.letterSpacing: -0.8
                        lineHeight: 1.15
                    }
                    LinearGradient {
                        anchors.fill: parent
                        source: product
                        start: Qt.point(0, 0)
                        end: Qt.point(width, 0)
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#FFFFB53D" }
                            GradientStop { position: 0.55; color: "#FFFF5A36" }
                            GradientStop { position: 1; color: "#FFFF4F9A" }
                        }
                    }
                }
            }
            Item { width: 1; height: 10 }
            Text {
                id: line
                objectName: "invite-card-line"
                width: words.width
                text: ShareCards.inviteLine(card.server)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.family: "Roboto"
                font.pixelSize: 15
            }
            Item { width: 1; height: words.free / 2 }
            Text {
                id: footer
                text: "Scan or open the link to join. It works once."
                textFormat: Text.PlainText
                color: "#FF857B77"
                font.family: "Roboto"
                font.pixelSize: 13 // 12.5 px in whole pixels
            }
        }

        Column {
            id: qrColumn
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Rectangle {
                width: 170
                height: 170
                radius: 14
                color: "#FFFFF3E8"
                Image {
                    objectName: "invite-card-qr"
                    x: 10
                    y: 10
                    width: 150
                    height: 150
                    // Drawn at twice its size, so the picture taken at pixel
                    // ratio 2 gets every module on whole pixels.
                    sourceSize: Qt.size(300, 300)
                    smooth: false
                    cache: false
                    source: card.link !== "" ? ShareCards.qrSource(card.link, "#FF0B0809", "#FFFFF3E8") : ""
                }
            }
            Text {
                objectName: "invite-card-code"
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.code
                textFormat: Text.PlainText
                color: "#FFFFF3E8"
                font.family: "Roboto"
                font.pixelSize: 18
                font.weight: 800
                font.letterSpacing: 3
            }
        }
    }
}
