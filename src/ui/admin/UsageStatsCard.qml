import QtQuick
import QtQuick.Controls
import Ombla

// The usage report's switch on the settings page. Only the owner turns it,
// and only while the server is able to send at all.
AdminCard {
    id: card
    objectName: "usage-stats-settings"
    title: "Usage stats"
    // The settings as read, and the page's save step (changes, done text).
    property var settings
    property var save: null

    EntryWatch { id: perms; entry: "permissionsProvider" }
    readonly property bool owner: perms.hasValue && perms.value.owner

    Component {
        id: previewDialog
        UsageStatsPreviewDialog {}
    }
    // "What we send": the dialog reads the preview and the history afresh.
    function showUsageStatsPreview() {
        previewDialog.createObject(card).ask(null)
    }

    trailing: Component {
        AdminTextButton {
            objectName: "usage-stats-what"
            label: "What we send"
            onClicked: card.showUsageStatsPreview()
        }
    }

    AdminSwitchRow {
        key: "usage-stats-switch"
        title: "Share anonymous usage stats with Ombla"
        subtitle: AdminSettingsViews.usageSwitchSubtitle(card.owner, card.settings)
        value: AdminSettingsViews.usageSwitchOn(card.settings)
        enabled_: AdminSettingsViews.usageSwitchEnabled(card.owner, card.settings)
        changedAction: function(on) {
            if (typeof card.save === "function")
                card.save({ share_usage_stats: on }, "Saved")
        }
    }
}
