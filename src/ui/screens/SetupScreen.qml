import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Ombla

// The first-run set-up of a new server. The steps, their rules and every
// sentence live in SetupPage; this view lays out the step it names.
Item {
    id: screen
    objectName: "SetupScreen"
    property var route: ({})
    property var router: null
    // Opens the invite dialog; tests replace it.
    property var showInvite: function() { inviteDialog.createObject(screen, { host: screen }).open() }
    readonly property alias page: page

    readonly property color muted: "#FFB8AFAA"
    readonly property color nearBlack: "#FF0B0809"

    SetupPage {
        id: page
        onLeave: function(location) { if (screen.router) screen.router.go(location) }
        onInviteRequested: screen.showInvite()
    }

    RadialGradient {
        anchors.fill: parent
        horizontalOffset: -width * 0.3
        verticalOffset: -height * 0.35
        horizontalRadius: Math.max(width, height) * 0.9
        verticalRadius: Math.max(width, height) * 0.9
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#FF4A2A0C" }
            GradientStop { position: 0.45; color: "#FF1C1012" }
            GradientStop { position: 1.0; color: "#FF0B0809" }
        }
    }

    Wordmark {
        x: 32
        y: 28
        markHeight: 44
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, panel.height + 96)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: panel
            width: 520
            x: (scroller.width - width) / 2
            y: Math.max(48, (scroller.height - height) / 2)
            height: column.implicitHeight + 64
            radius: 20
            color: "#BF0B0809"
            border.color: "#1FFFFFFF"

            Column {
                id: column
                x: 32
                y: 32
                width: parent.width - 64
                spacing: 24

                Dots {}

                Loader {
                    id: body
                    width: parent.width
                    // A new body for every step, so nothing of a step lingers.
                    sourceComponent: [serverStep, codeStep, ownerStep, libraryStep, keysStep,
                                      inviteStep, doneStep][page.step]
                    onLoaded: item.objectName = "setup-step-" + page.stepName
                }
            }
        }
    }

    Component {
        id: inviteDialog
        InviteDialog {}
    }
    AdminSnackHost { onMessage: function(text) { snack.show(text) } }
    SnackHost { id: snack }

    // ---- pieces ----------------------------------------------------------------------

    component Dots: Row {
        spacing: 6
        Repeater {
            model: page.stepCount
            Rectangle {
                width: index === page.step ? 22 : 8
                height: 8
                radius: 4
                color: index <= page.step ? Theme.slot(7) : "#FF3A3033"
                Behavior on width { NumberAnimation { duration: 180 } }
            }
        }
    }

    component StepHead: Column {
        width: parent ? parent.width : 0
        spacing: 8
        Label {
            width: parent.width
            text: page.heading
            color: "white"
            font.pixelSize: 28
            font.weight: Font.ExtraBold
            wrapMode: Text.WordWrap
        }
        Label {
            width: parent.width
            text: page.lead
            color: screen.muted
            font.pixelSize: 15
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
    }

    component ErrorBox: Rectangle {
        objectName: "setup-error"
        width: parent ? parent.width : 0
        visible: page.error !== undefined
        height: visible ? message.implicitHeight + 24 : 0
        radius: 10
        color: "#26FF5A5F"
        border.color: "#66FF5A5F"
        Label {
            id: message
            x: 14
            y: 12
            width: parent.width - 28
            text: page.error !== undefined ? page.error : ""
            color: "#FFFF8A8E"
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
    }

    component Field: Column {
        id: field
        property alias label: caption.text
        property alias text: input.text
        property alias placeholder: input.placeholderText
        property alias echoMode: input.echoMode
        property alias inputMethodHints: input.inputMethodHints
        property alias input: input
        property string helper: ""
        property string key: ""
        signal edited(string text)
        signal submitted()
        width: parent ? parent.width : 0
        spacing: 6
        Label {
            id: caption
            color: input.activeFocus ? Theme.data.fieldFocusBorder : Theme.data.fieldLabel
            font.pixelSize: 13
        }
        TextField {
            id: input
            objectName: field.key
            width: parent.width
            color: "white"
            font.pixelSize: 15
            placeholderTextColor: Theme.data.fieldHint
            selectByMouse: true
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            onTextEdited: field.edited(text)
            onAccepted: field.submitted()
            background: Rectangle {
                radius: Theme.data.fieldRadius
                color: Theme.data.fieldFill
                border.width: input.activeFocus ? 1.4 : 0
                border.color: Theme.data.fieldFocusBorder
            }
        }
        Label {
            visible: field.helper.length > 0
            text: field.helper
            color: screen.muted
            font.pixelSize: 12
        }
    }

    component NextButton: Rectangle {
        id: next
        property string label: page.nextLabel
        property var action: function() { page.next() }
        objectName: "setup-next"
        width: parent ? parent.width : 0
        height: 48
        radius: 10
        color: area.containsMouse && !page.busy ? Qt.lighter(Theme.slot(7), 1.08) : Theme.slot(7)
        Accessible.role: Accessible.Button
        Accessible.name: label
        Label {
            anchors.centerIn: parent
            visible: !page.busy
            text: next.label
            color: screen.nearBlack
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: page.busy
            running: visible
            width: 22
            height: 22
            palette.dark: "white"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: !page.busy
            cursorShape: page.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: next.action()
        }
    }

    component BackButton: Label {
        id: back
        property var action: function() { page.back() }
        objectName: "setup-back"
        text: page.backLabel
        color: enabled ? screen.muted : "#66B8AFAA"
        enabled: !page.busy
        font.pixelSize: 14
        font.weight: Font.Medium
        Accessible.role: Accessible.Button
        MouseArea {
            anchors.fill: parent
            enabled: back.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: back.action()
        }
    }

    // ---- steps -----------------------------------------------------------------------

    Component {
        id: serverStep
        Column {
            spacing: 18
            StepHead {}
            ErrorBox {}
            Field {
                key: "setup-server"
                label: "Server address"
                placeholder: page.addressHint
                text: page.serverText
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                onEdited: function(t) { page.serverText = t }
                onSubmitted: page.next()
                Component.onCompleted: input.forceActiveFocus()
            }
            NextButton {}
            BackButton {}
        }
    }

    Component {
        id: codeStep
        Column {
            spacing: 18
            StepHead {}
            ErrorBox {}
            Field {
                key: "setup-code"
                label: "Setup code"
                text: page.code
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                onEdited: function(t) { page.code = t }
                onSubmitted: page.next()
                Component.onCompleted: input.forceActiveFocus()
            }
            NextButton {}
            BackButton {}
        }
    }

    Component {
        id: ownerStep
        Column {
            spacing: 18
            StepHead {}
            ErrorBox {}
            Field {
                key: "setup-name"
                label: "Your name"
                text: page.displayName
                onEdited: function(t) { page.displayName = t }
                Component.onCompleted: input.forceActiveFocus()
            }
            Field {
                key: "setup-username"
                label: "Username"
                text: page.username
                inputMethodHints: Qt.ImhNoAutoUppercase
                onEdited: function(t) { page.username = t }
            }
            Field {
                key: "setup-password"
                label: "Password"
                helper: "At least 8 characters."
                echoMode: TextInput.Password
                text: page.password
                onEdited: function(t) { page.password = t }
            }
            TimeZoneField {}
            NextButton {}
            BackButton {}
        }
    }

    component TimeZoneField: Field {
        id: zone
        key: "setup-timezone"
        label: "Time zone"
        placeholder: "Europe/Amsterdam"
        text: page.timeZone
        z: 2
        property var suggestions: []
        onEdited: function(t) {
            page.timeZone = t
            suggestions = page.zoneSuggestions(t)
        }
        Popup {
            y: zone.height - 4
            width: Math.min(424, zone.width)
            height: Math.min(240, list.contentHeight + 8)
            padding: 4
            visible: zone.suggestions.length > 0 && zone.input.activeFocus
            closePolicy: Popup.CloseOnEscape
            background: Rectangle { color: Theme.data.menu; radius: 8; border.color: Theme.data.menuBorder }
            ListView {
                id: list
                anchors.fill: parent
                clip: true
                model: zone.suggestions
                delegate: ItemDelegate {
                    width: ListView.view.width
                    height: 32
                    text: modelData
                    onClicked: {
                        page.timeZone = modelData
                        zone.suggestions = []
                    }
                }
            }
        }
    }

    Component {
        id: libraryStep
        Column {
            spacing: 18
            StepHead {}
            ErrorBox {}
            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: page.folders
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        KitIcon { name: "folder"; size: 20; color: Theme.slot(7) }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.path
                            color: "white"
                            elide: Text.ElideMiddle
                            textFormat: Text.PlainText
                        }
                        Label { text: modelData.count; color: screen.muted }
                    }
                }
                Label {
                    width: parent.width
                    visible: page.folders.length === 0
                    text: page.noFoldersText
                    color: screen.muted
                    wrapMode: Text.WordWrap
                }
            }
            Column {
                width: parent.width
                spacing: 8
                visible: page.scanKnown
                Label {
                    objectName: "setup-scan-status"
                    width: parent.width
                    text: page.scanLine
                    color: "white"
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                }
                ThinProgress {
                    width: parent.width
                    value: page.scanFraction
                }
            }
            RowLayout {
                width: parent.width
                spacing: 12
                SecondaryButton {
                    objectName: "setup-scan"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    compact: true
                    label: page.scanButtonLabel
                    action: page.canScan ? function() { page.scanNow() } : null
                }
                NextButton {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                }
            }
        }
    }

    Component {
        id: keysStep
        Column {
            spacing: 18
            StepHead {}
            ErrorBox {}
            Field {
                id: tmdb
                key: "setup-tmdb"
                label: "TMDB API key"
                onEdited: function(t) { page.tmdbKey = t }
            }
            Field {
                key: "setup-omdb"
                label: "OMDb API key (critic scores)"
                onEdited: function(t) { page.omdbKey = t }
            }
            Field {
                key: "setup-opensubtitles"
                label: "OpenSubtitles API key"
                onEdited: function(t) { page.subtitlesKey = t }
            }
            NextButton {}
            BackButton {}
        }
    }

    Component {
        id: inviteStep
        Column {
            spacing: 18
            StepHead {}
            ErrorBox {}
            SecondaryButton {
                objectName: "setup-invite"
                width: parent.width
                icon: "person_add"
                label: "Create an invite"
                action: function() { page.inviteRequested() }
            }
            NextButton {}
        }
    }

    Component {
        id: doneStep
        Column {
            spacing: 18
            StepHead {}
            NextButton {}
            SecondaryButton {
                objectName: "setup-open-admin"
                width: parent.width
                label: "Open Admin"
                action: function() { page.openAdmin() }
            }
        }
    }
}
