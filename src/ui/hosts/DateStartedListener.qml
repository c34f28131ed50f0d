import QtQuick
import Ombla

PassThroughHost {
    // Called each time a movie date starts.
    property var callback: null
}
