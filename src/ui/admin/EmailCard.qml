import QtQuick
import Ombla

// The mail settings: the saved ones through AdminAsync, shown in a form
// that only the owner may change. A new form is made only when the saved
// host or whether mail is set up changes, so re-reads keep what is typed.
AdminAsync {
    id: card
    property var confirm: null

    EntryWatch { id: smtp; entry: "adminSmtpProvider" }
    EntryWatch { id: perms; entry: "permissionsProvider" }
    readonly property bool owner: perms.hasValue && perms.value.owner

    watch: smtp
    content: Component {
        AdminKeyed {
            key: IntegrationsViews.smtpFormKey(smtp.value)
            component: Component {
                SmtpForm {
                    settings: smtp.value
                    editable: card.owner
                    confirm: card.confirm
                }
            }
        }
    }
}
