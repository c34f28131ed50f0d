import QtQuick
import QtQuick.Controls
import Ombla

// The profile's streak line: the streak chip and how this week stands;
// nothing while streaks are off or no week runs.
Item {
    id: line
    // The profile's ProfileState.
    property var profile: null

    readonly property bool shown: profile !== null && profile.streakShown
    objectName: "profile-streak"
    implicitHeight: shown ? flow.implicitHeight + 20 : 0
    visible: shown

    Flow {
        id: flow
        width: line.width
        spacing: 12
        StreakChip {
            streak: line.profile ? line.profile.streak : undefined
            label: line.profile ? line.profile.streakLabel : ""
        }
        Label {
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: line.profile ? line.profile.streakText : ""
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
    }
}
