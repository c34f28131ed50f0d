import QtQuick
import Ombla

// "BETA" across the top-right corner on beta builds, hidden while a player
// is open so it never covers a film. It takes no pointer events: clicks
// reach whatever lies under it.
Item {
    id: root
    // The window's top system inset (none on desktop windows).
    property real topInset: 0
    property string fontFamily: Theme.data.fontFamily
    property color accent: Theme.accent

    EntryWatch { id: beta; entry: "betaBuildProvider" }
    EntryWatch { id: players; entry: "playerOpenProvider" }

    readonly property bool shown: BetaRibbonRules.show(beta.value === true, players.value || 0)

    width: shown ? 58 : 0
    height: shown ? 58 + topInset : 0
    visible: shown

    BetaRibbonPainter {
        objectName: "betaRibbonPainter"
        y: root.topInset
        width: 58
        height: 58
        fontFamily: root.fontFamily
        accent: root.accent
        Accessible.role: Accessible.StaticText
        Accessible.name: "Beta build"
    }
}
