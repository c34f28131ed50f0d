import QtQuick
import Ombla

PassThroughHost {}
