import QtQuick
import QtQuick.Controls
import Ombla

// The mail account the server sends through. The fields start from the
// saved settings once, when the form is made (the card makes a new one
// when the saved host or whether it is set up changes); a saved password
// is never shown. Only the owner may change anything.
AdminCard {
    id: form
    // The SmtpSettings value.
    property var settings: undefined
    property bool editable: false
    property var confirm: null
    property bool preset: false
    property string security: "starttls"
    property bool sendEnabled: true

    objectName: "smtp-form"
    title: "Email"
    trailing: Component {
        Text {
            objectName: "smtp-status"
            text: IntegrationsViews.smtpStatus(form.settings)
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
            font.weight: 600
        }
    }

    SmtpFormState { id: smtp; context: form }

    Component.onCompleted: {
        var s = IntegrationsViews.smtpStart(settings)
        host.text = s.host
        port.text = s.port
        security = s.security
        username.text = s.username
        fromName.text = s.fromName
        fromAddress.text = s.fromAddress
        sendEnabled = s.enabled
    }
    function edits() {
        return { enabled: sendEnabled, host: host.text, port: port.text, security: security,
                 username: username.text, password: password.text, fromName: fromName.text,
                 fromAddress: fromAddress.text }
    }
    function useGmail() {
        var g = IntegrationsViews.gmailPreset(edits())
        preset = true
        host.text = g.host
        port.text = g.port
        security = g.security
        fromAddress.text = g.fromAddress
    }
    readonly property var securityChoices: IntegrationsViews.securityChoices()
    function securityIndex() {
        for (var i = 0; i < securityChoices.length; ++i)
            if (securityChoices[i].value === security)
                return i
        return -1
    }

    Column {
        spacing: 12
        Text {
            objectName: "smtp-owner-only"
            visible: !form.editable
            width: parent.width
            text: "Only the owner can change email settings."
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Text {
            objectName: "smtp-error"
            visible: form.settings !== undefined && form.settings.statusError !== undefined
            width: parent.width
            text: visible ? form.settings.statusError : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFFB86B"
            font.pixelSize: 14
        }
        Row {
            id: serverRow
            width: parent.width
            spacing: 12
            readonly property real part: (width - 24) / 6
            AdminField { id: host; key: "smtp-host"; width: serverRow.part * 3; label: "SMTP server"; enabled_: form.editable }
            AdminField { id: port; key: "smtp-port"; width: serverRow.part; label: "Port"; enabled_: form.editable }
            Column {
                width: serverRow.part * 2
                spacing: 4
                Text { text: "Security"; color: "#FFB8AFAA"; font.pixelSize: 12; font.weight: 600 }
                ComboBox {
                    objectName: "smtp-security-" + form.security
                    width: parent.width
                    enabled: form.editable
                    model: form.securityChoices
                    textRole: "label"
                    currentIndex: form.securityIndex()
                    onActivated: function(i) { form.security = form.securityChoices[i].value }
                }
            }
        }
        Row {
            width: parent.width
            spacing: 12
            AdminField { id: username; key: "smtp-username"; width: (parent.width - 12) / 2; label: "Username"; enabled_: form.editable }
            AdminField {
                id: password
                key: "smtp-password"
                width: (parent.width - 12) / 2
                label: form.preset ? "App password" : "Password"
                secret: true
                enabled_: form.editable
                hint: IntegrationsViews.savedHint(form.settings !== undefined && form.settings.passwordSet)
            }
        }
        Text {
            objectName: "gmail-note"
            visible: form.preset
            width: parent.width
            text: "Gmail needs an app password (Google Account → Security → 2-Step Verification → App passwords), not your normal password."
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 12
        }
        Row {
            width: parent.width
            spacing: 12
            AdminField { id: fromName; key: "smtp-from-name"; width: (parent.width - 12) / 2; label: "From name"; enabled_: form.editable }
            AdminField { id: fromAddress; key: "smtp-from-address"; width: (parent.width - 12) / 2; label: "From address"; enabled_: form.editable }
        }
        AdminSwitchRow {
            width: parent.width
            key: "smtp-enabled"
            title: "Send emails"
            compact: true
            value: form.sendEnabled
            enabled_: form.editable
            changedAction: function(on) { form.sendEnabled = on }
        }
        Text {
            objectName: "smtp-result"
            visible: smtp.result !== ""
            width: parent.width
            text: smtp.result
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: smtp.resultOk ? "#FF6FF0D2" : "#FFFFB86B"
            font.pixelSize: 14
        }
        Flow {
            visible: form.editable
            width: parent.width
            spacing: 10
            SecondaryButton {
                objectName: "smtp-gmail"
                label: "Use Gmail settings"
                compact: true
                action: function() { form.useGmail() }
            }
            AccentButton {
                objectName: "smtp-save"
                label: "Save"
                compact: true
                action: smtp.testing ? null : function() { smtp.save(form.edits()) }
            }
            TextField {
                id: testTo
                objectName: "smtp-test-to"
                width: 220
                placeholderText: "Test to (default: your email)"
            }
            SecondaryButton {
                objectName: "smtp-test"
                label: "Send a test"
                compact: true
                action: smtp.testing ? null : function() { smtp.test(form.edits(), testTo.text) }
            }
            AdminTextButton {
                objectName: "smtp-remove"
                visible: form.settings !== undefined && form.settings.configured
                label: "Forget"
                tint: "#FFFF5A5F"
                onClicked: form.confirm.ask("Forget", "Nobody gets emails until you set it up again.",
                                            "Forget the email settings?", true, function(yes) {
                                                if (yes && form)
                                                    smtp.remove()
                                            })
            }
        }
    }
}
