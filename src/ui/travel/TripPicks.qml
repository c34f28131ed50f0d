import QtQuick
import QtQuick.Controls
import Ombla

// The picks of a trip in three groups: the family's, the user's own and
// everyone else's, each in the trip's order, removable as the rights say.
Column {
    id: picks
    property var trip: null
    property var rights: ({})
    property real userId: 0
    // The trip page: the sheet's and the snack bar's host.
    property Item context: picks
    readonly property var groups: trip ? TripScreens.pickGroups(trip, userId) : ({ family: [], mine: [], others: [] })
    spacing: 12

    component Grid: Flow {
        id: grid
        property var items: []
        property bool removable: false
        width: picks.width
        spacing: 12
        Repeater {
            model: grid.items
            delegate: PickTile {
                required property var modelData
                objectName: "pick-" + modelData.id
                title: modelData.title
                episodeCode: modelData.episode !== undefined ? modelData.episode.code : undefined
                sizeBytes: modelData.size
                onBox: modelData.onBox
                removeAction: grid.removable ? function() {
                    TripActions.removeItem(picks.context, picks.trip.id, modelData.id)
                } : null
            }
        }
    }

    Item {
        width: picks.width
        height: familyTitle.implicitHeight
        SectionTitle { id: familyTitle; title: "Family picks"; fontSize: 22; width: parent.width - addButton.width }
        AccentButton {
            id: addButton
            objectName: "add-picks"
            visible: picks.rights.addPicks === true
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            icon: "add"
            label: "Add picks"
            action: function() { sheet.createObject(picks.context, { trip: picks.trip }).open() }
        }
    }
    Label {
        text: "For everyone on the trip. The organizer picks these."
        color: "#FF857B77"
        font.pixelSize: 13
    }
    Grid { objectName: "family-picks"; items: picks.groups.family; removable: picks.rights.removeOthers === true }
    Label { visible: picks.groups.family.length === 0; text: "No family picks yet."; color: "#FFB8AFAA" }

    SectionTitle { objectName: "your-picks"; visible: picks.rights.ownPicks === true; title: "Your picks"; fontSize: 22; width: picks.width }
    Grid { objectName: "own-picks"; visible: picks.rights.ownPicks === true; items: picks.groups.mine; removable: true }
    Label {
        visible: picks.rights.ownPicks === true && picks.groups.mine.length === 0
        text: "Add what you want to watch on the trip."
        color: "#FFB8AFAA"
    }

    SectionTitle { objectName: "everyone-else"; visible: picks.groups.others.length > 0; title: "Everyone else"; fontSize: 22; width: picks.width }
    Grid { objectName: "others-picks"; visible: picks.groups.others.length > 0; items: picks.groups.others; removable: picks.rights.removeOthers === true }

    Component { id: sheet; AddPicksSheet {} }
}
