import QtQuick
import Ombla

// The choice of one person's invite policy. It saves nothing itself:
// `changed(policy)` gives the chosen value, undefined for the server's rule.
Flow {
    id: row
    // The person's policy text, or undefined for the server's rule.
    property var policy: undefined
    signal changed(var policy)
    spacing: 8

    Repeater {
        model: AdminPeople.policyChips()
        AdminChoiceChip {
            required property var modelData
            objectName: "invite-policy-" + modelData.key
            label: modelData.label
            selected: modelData.value === row.policy
            onChosen: row.changed(modelData.value)
        }
    }
}
