import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Ombla

// The application frame: the theme, the chain of app-wide hosts from the
// outside in, and the router's page stack inside them.
Item {
    id: frame
    property var router: null
    readonly property alias navigator: rootNavigator

    // The root navigator, or none before it exists; hosts open dialogs,
    // sheets and routes above every page through it.
    function navigatorContext() {
        return rootNavigator.visible ? rootNavigator : null
    }

    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: "white"

    BetaRibbonHost {
        anchors.fill: parent
        TvRoot {
            anchors.fill: parent
            TvModeShortcut {
                anchors.fill: parent
                UpdateOverlay {
                    anchors.fill: parent
                    navigatorContext: frame.navigatorContext
                    CompatGate {
                        objectName: "compatGate"
                        anchors.fill: parent
                        goTo: function(location) { frame.router.go(location) }
                        DateStartedListener {
                            objectName: "dateStartedListener"
                            anchors.fill: parent
                            callback: function() { frame.router.push("/together?date=1") }
                            IntroHost {
                                anchors.fill: parent
                                navigatorContext: frame.navigatorContext
                                waitMs: 1500
                                StreamingPromptHost {
                                    anchors.fill: parent
                                    navigatorContext: frame.navigatorContext
                                    waitMs: 4000
                                    ImportDropTarget {
                                        anchors.fill: parent
                                        navigatorContext: frame.navigatorContext
                                        RouteNavigator {
                                            id: rootNavigator
                                            objectName: "rootNavigator"
                                            anchors.fill: parent
                                            entries: frame.router ? frame.router.entries : []
                                            router: frame.router
                                            shellComponent: Component {
                                                ShellHost {}
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The code sign-in and device approval dialogs and the device-link
    // notice, above every page.
    LinkDialogHost {
        objectName: "linkDialogHost"
        anchors.fill: parent
    }
}
