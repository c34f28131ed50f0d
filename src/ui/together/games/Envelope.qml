import QtQuick
import Ombla

// The drawn envelope, 0.7 times as high as it is wide. `envelopeLayer` "all" is the
// closed envelope in one piece; "back" and "front" are what lies behind and
// in front of a letter, so back, letter, front puts the letter inside.
EnvelopeDrawing {
    width: 54
    height: width * 0.7
    envelopeLayer: "all"
}
