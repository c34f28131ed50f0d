import QtQuick
import Ombla

PassThroughHost {
    property var navigatorContext: null
    property int waitMs: 0
}
