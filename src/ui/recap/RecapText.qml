import QtQuick

// The recap story's text styles, sized by the recap scale `s`: "kicker",
// "h1" (headings), "huge" and "body". `size` (logical pixels) replaces only
// the style's size. Every text of the story is plain text: names and
// titles come from the server.
Text {
    property real s: 1
    property string kind: "body"
    property real size: 0

    readonly property real _base: kind === "kicker" ? 16 : kind === "h1" ? 60
                                : kind === "huge" ? 150 : 22
    textFormat: Text.PlainText
    color: kind === "kicker" ? "#CCFFFFFF" : kind === "body" ? "#DDFFFFFF" : "white"
    font.pixelSize: (size > 0 ? size : _base) * s
    font.weight: kind === "kicker" ? 800 : kind === "h1" || kind === "huge" ? 900 : Font.Normal
    font.letterSpacing: kind === "kicker" ? 4 * s : kind === "h1" ? -1.5 * s
                      : kind === "huge" ? -5 * s : 0
    lineHeight: kind === "h1" ? 1.05 : kind === "body" ? 1.35 : 1.0
}
