import QtQuick
import Ombla

PassThroughHost {
    // Makes the router go to a location, replacing the page stack.
    property var goTo: null
}
