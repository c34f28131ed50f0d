import QtQuick
import Ombla

// The settings row that sums up the user's people and leads to them.
SettingsTile {
    id: tile
    // Goes to a location.
    property var goTo: function(location) {}

    objectName: "your-people-tile"
    icon: "people"
    title: "Your people"
    subtitle: people.subtitle
    tapAction: function() { tile.goTo("/people") }
    trailing: Component {
        KitIcon { name: "chevron_right"; size: 22; color: "#FF857B77" }
    }

    YourPeopleState { id: people }
}
