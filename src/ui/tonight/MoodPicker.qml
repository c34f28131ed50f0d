import QtQuick
import Ombla

// "Anything" and the eight moods; `changed(wire)` reports the new mood's
// wire name, or "" for any mood (also when the selected mood is tapped again).
Flow {
    id: picker
    // The selected mood's wire name, "" for any.
    property string mood: ""
    signal moodPicked(string wire)

    spacing: 8

    MoodChip {
        objectName: "mood-any"
        emoji: "✨"
        label: "Anything"
        selected: picker.mood === ""
        onTapped: picker.moodPicked("")
    }
    Repeater {
        model: TonightRules.moods()
        delegate: MoodChip {
            required property var modelData
            objectName: "mood-" + modelData.wire
            emoji: modelData.emoji
            label: modelData.label
            selected: picker.mood === modelData.wire
            onTapped: picker.moodPicked(selected ? "" : modelData.wire)
        }
    }
}
