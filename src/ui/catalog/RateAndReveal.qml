import QtQuick
import Ombla

// "Rate it": the user's card, then one card per other person, each sealed
// until the server reveals the title's ratings. Nothing while the ratings
// are not known.
Column {
    id: section
    // The title's TitleRatingsState.
    property var ratings: null
    property var snacks: null
    readonly property bool shown: ratings !== null && ratings.hasView
    objectName: "rate-and-reveal"
    visible: shown
    height: shown ? implicitHeight : 0
    spacing: 0

    Item { width: 1; height: 44 }
    SectionTitle { title: "Rate it"; fontSize: 22 }
    Item { width: 1; height: 14 }
    Flow {
        width: section.width
        spacing: 16
        MyRatingCard {
            ratings: section.ratings
            snacks: section.snacks
        }
        Repeater {
            model: section.ratings ? section.ratings.others : []
            OtherRatingCard {
                required property var modelData
                objectName: "rating-" + modelData.user.id
                other: modelData
                revealed: section.ratings.revealed
            }
        }
    }
}
