import QtQuick
import QtQuick.Controls
import Ombla

// Shows the intro tour or the what's-new sheet over the app by itself, a
// moment after a step falls due and the app is idle. The content inside
// is laid out unchanged.
Item {
    id: host
    default property alias content: inner.data
    property var navigatorContext: null
    property int waitMs: 1500
    // What is open now (tests and the view tree look at it).
    property Popup openPopup: null

    Item {
        id: inner
        anchors.fill: parent
    }

    IntroHostState {
        id: state
        objectName: "introHostState"
        navigatorContext: host.navigatorContext
        waitMs: host.waitMs
        onOpenTour: function(context, pages) {
            host.present(tourComponent.createObject(host, { pages: pages }), state.tourClosed)
        }
        onOpenWhatsNew: function(context, release) {
            host.present(sheetComponent.createObject(host, { release: release }), state.whatsNewClosed)
        }
    }

    function present(popup, closed) {
        if (!popup) {
            closed()
            return
        }
        openPopup = popup
        popup.closed.connect(function() {
            if (host.openPopup === popup)
                host.openPopup = null
            popup.destroy()
            closed()
        })
        popup.open()
    }

    Component {
        id: tourComponent
        WelcomeTour {}
    }
    Component {
        id: sheetComponent
        WhatsNewSheet {}
    }
}
