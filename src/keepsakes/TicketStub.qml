import QtQuick
import Ombla

// One keepsake as a cinema ticket: the poster, the night's details, and the
// tear-off strip with the row, the seats and the night's number. The paper,
// its shadow and the perforations are one shared picture; the words are here.
Item {
    id: stub
    objectName: "ticket-stub"
    property var keepsake: null
    property int number: 1

    readonly property var face: keepsake ? KeepsakeViews.stub(keepsake, number) : null
    readonly property color ink: "#FF2A1A14"
    readonly property color muted: "#FF7A5A44"

    // How far the shadows reach beyond the stub on every side.
    readonly property real shadowMargin: 48

    width: 520
    height: 224

    // The paper, its shadows and perforations: one picture that every stub
    // with this strip shares, drawn shadowMargin beyond the stub.
    Image {
        objectName: "stub-paper"
        x: -stub.shadowMargin
        y: -stub.shadowMargin
        width: stub.width + 2 * stub.shadowMargin
        height: stub.height + 2 * stub.shadowMargin
        source: stub.face ? KeepsakeViews.paperSource(stub.width, stub.height, stub.shadowMargin,
                                                      stub.face.stripTop, stub.face.stripMiddle,
                                                      stub.face.stripBottom)
                          : ""
        smooth: true
        mipmap: true
    }

    // The poster column: 150 wide, inset 14, 14, 12, 14. Its rounded
    // corners (radius 5) are the paper laid over them, shared like the
    // paper, rather than a clip or a layer of each stub's own.
    ArtView {
        id: poster
        x: 14
        y: 14
        width: 150 - 14 - 12
        height: stub.height - 28
        path: stub.face ? stub.face.poster : ""
        artWidth: 342
        label: stub.face ? stub.face.title : ""
        showLabel: true
        seed: stub.face ? stub.face.titleId : undefined
    }
    Image {
        x: poster.x
        y: poster.y
        width: poster.width
        height: poster.height
        source: KeepsakeViews.posterCornersSource(stub.width, stub.height,
                                                  Qt.rect(poster.x, poster.y, poster.width, poster.height), 5)
        smooth: true
        mipmap: true
    }

    // The body between the perforations: 304 wide, inset 18, 16, 14, 14.
    Item {
        id: body
        x: 152 + 18
        y: 16
        width: 304 - 18 - 14
        height: stub.height - 16 - 14

        Column {
            id: top
            width: parent.width
            Item {
                width: parent.width
                height: Math.max(kicker.implicitHeight, pill.height)
                Text {
                    id: kicker
                    objectName: "stub-kicker"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (pill.visible ? pill.width + 8 : 0)
                    text: stub.face ? stub.face.kicker : ""
                    textFormat: Text.PlainText
                    color: stub.face ? stub.face.kickerColor : stub.ink
                    font.family: "Roboto"
                    font.pixelSize: 10
                    font.weight: 800
                    font.letterSpacing: 2.0
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    id: pill
                    objectName: "stub-theme-pill"
                    readonly property color tone: stub.face && stub.face.themeColor !== undefined
                                                  ? stub.face.themeColor : "transparent"
                    visible: stub.face !== null && stub.face.pill !== ""
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: pillText.implicitWidth + 14
                    height: pillText.implicitHeight + 4
                    radius: 99
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                    border.width: 1
                    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.45)
                    Text {
                        id: pillText
                        anchors.centerIn: parent
                        text: stub.face ? stub.face.pill : ""
                        textFormat: Text.PlainText
                        color: pill.tone
                        font.family: "Roboto"
                        font.pixelSize: 10
                        font.weight: 800
                    }
                }
            }
            Item { width: 1; height: 7 }
            Text {
                objectName: "stub-title"
                width: parent.width
                text: stub.face ? stub.face.title : ""
                textFormat: Text.PlainText
                color: stub.ink
                font.family: "Roboto"
                font.pixelSize: stub.face ? stub.face.titleSize : 24
                font.weight: 900
                font.letterSpacing: -0.4
                lineHeight: 1.05
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 4; visible: episode.visible }
            Text {
                id: episode
                objectName: "stub-episode"
                visible: text !== ""
                width: parent.width
                text: stub.face ? stub.face.episode : ""
                textFormat: Text.PlainText
                color: stub.muted
                font.family: "Roboto"
                font.pixelSize: 12
                font.weight: 700
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: 1; height: 5 }
            Text {
                objectName: "stub-when"
                width: parent.width
                text: stub.face ? stub.face.when : ""
                textFormat: Text.PlainText
                color: stub.muted
                font.family: "Roboto"
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Column {
            anchors.bottom: parent.bottom
            width: parent.width
            Row {
                id: peopleRow
                objectName: "stub-people"
                visible: stub.face !== null && stub.face.people.length > 0
                width: parent.width
                spacing: 8
                Item {
                    id: faces
                    objectName: "stub-faces"
                    readonly property int count: stub.face ? stub.face.people.length : 0
                    width: count > 0 ? (count - 1) * 18 + 28 : 0
                    height: 28
                    Repeater {
                        model: stub.face ? stub.face.people : []
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            x: 18 * index
                            z: faces.count - index
                            width: 28
                            height: 28
                            radius: 14
                            color: "#FFF4E9D8"
                            UserAvatar {
                                anchors.centerIn: parent
                                size: 24
                                name: modelData.name
                                avatar: modelData.avatar
                            }
                        }
                    }
                }
                Text {
                    objectName: "stub-names"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - faces.width - 8
                    text: stub.face ? stub.face.names : ""
                    textFormat: Text.PlainText
                    color: stub.ink
                    font.family: "Roboto"
                    font.pixelSize: 13
                    font.weight: 700
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Item { width: 1; height: 8; visible: ratingsRow.visible }
            Row {
                id: ratingsRow
                objectName: "stub-ratings"
                visible: stub.face !== null && stub.face.ratings.length > 0
                width: parent.width
                spacing: 6
                clip: true
                Repeater {
                    objectName: "stub-rating-chips"
                    model: stub.face ? stub.face.ratings : []
                    delegate: Rectangle {
                        required property var modelData
                        width: chip.implicitWidth + 11
                        height: chip.implicitHeight + 4
                        radius: 99
                        color: "#14000000"
                        Row {
                            id: chip
                            x: 3
                            y: 2
                            UserAvatar {
                                anchors.verticalCenter: parent.verticalCenter
                                size: 16
                                name: modelData.name
                                avatar: modelData.avatar
                            }
                            Item { width: 5; height: 1 }
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "star"
                                size: 13
                                color: "#FFD08A10"
                            }
                            Item { width: 1; height: 1 }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.stars
                                textFormat: Text.PlainText
                                color: stub.ink
                                font.family: "Roboto"
                                font.pixelSize: 12
                                font.weight: 800
                            }
                        }
                    }
                }
                Text {
                    objectName: "stub-more-ratings"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: stub.face ? stub.face.moreRatings : ""
                    textFormat: Text.PlainText
                    color: stub.muted
                    font.family: "Roboto"
                    font.pixelSize: 11
                }
            }
        }
    }

    // The strip: 62 wide at the right, inset 4, 16, 4, 14.
    Item {
        id: strip
        objectName: "stub-strip"
        readonly property color tone: stub.face ? stub.face.stripText : stub.ink
        x: stub.width - 62 + 4
        y: 16
        width: 62 - 8
        height: stub.height - 16 - 14

        OmblaMark {
            id: mark
            anchors.horizontalCenter: parent.horizontalCenter
            markHeight: 14
        }
        // The row and the seats, turned a quarter clockwise so they read
        // from the top down: the row line on the right, the seats on its left.
        Item {
            id: turned
            y: mark.height + 12
            width: parent.width
            height: tail.y - 10 - y
            clip: true
            Column {
                id: pair
                width: turned.height
                spacing: 3
                rotation: 90
                transformOrigin: Item.TopLeft
                x: (turned.width + height) / 2
                Text {
                    objectName: "stub-row"
                    text: stub.face ? stub.face.seatRow : ""
                    textFormat: Text.PlainText
                    color: strip.tone
                    font.family: "RobotoCondensed"
                    font.pixelSize: 11
                    font.weight: 700
                    font.letterSpacing: 1.6
                }
                Text {
                    objectName: "stub-seats"
                    width: pair.width
                    text: stub.face ? stub.face.seats : ""
                    textFormat: Text.PlainText
                    color: strip.tone
                    opacity: 0.8
                    font.family: "RobotoCondensed"
                    font.pixelSize: 10
                    font.weight: 700
                    font.letterSpacing: 1.2
                    wrapMode: Text.NoWrap
                    clip: true
                }
            }
        }
        Column {
            id: tail
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No."
                textFormat: Text.PlainText
                color: strip.tone
                opacity: 0.7
                font.family: "RobotoCondensed"
                font.pixelSize: 9
                font.weight: 700
                font.letterSpacing: 1.0
            }
            Text {
                objectName: "stub-number"
                anchors.horizontalCenter: parent.horizontalCenter
                text: stub.face ? stub.face.number : ""
                textFormat: Text.PlainText
                color: strip.tone
                font.family: "RobotoCondensed"
                font.pixelSize: 15
                font.weight: 700
                font.letterSpacing: 0.5
            }
        }
    }
}
