import QtQuick
import Ombla

PassThroughHost {
    property var navigatorContext: null
}
