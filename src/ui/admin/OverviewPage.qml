import QtQuick
import Ombla

// The admin panel's first page: whether the server is up and on which
// version, what needs the admin, the library's size, the last scan, who
// downloads, who watches and which devices are online. Every 15 s it reads
// the overview and the share's health again; the last answer stays on
// screen meanwhile.
Column {
    id: page
    objectName: "overview-page"
    spacing: 16
    // Goes to an app location; the admin screen gives its router's.
    property var goTo: null
    // Opens the invite dialog; gets a function to call once it closed.
    property var inviteAction: null

    EntryWatch { id: overview; entry: "adminOverviewProvider" }
    EntryWatch { id: version; entry: "serverVersionProvider" }

    SchedulerTimer {
        interval: 15000
        repeat: true
        running: true
        onTriggered: {
            overview.invalidate()
            AdminActions.invalidate("health")
        }
    }

    function _scan() {
        AdminActions.scan(page, "overview")
    }

    AdminAsync {
        width: page.width
        watch: overview
        content: Component {
            Column {
                id: body
                readonly property var o: overview.value
                spacing: 16

                AdminPageHeader {
                    width: body.width
                    title: "Overview"
                    subtitle: AdminViews.overviewSubtitle(body.o,
                                                          version.hasValue ? version.value : undefined)
                }
                CompatNotice {
                    alignLeft: true
                    goTo: page.goTo
                }
                ShareHealthCard { width: body.width }
                SetupChecklistCard {
                    width: body.width
                    scanAction: page._scan
                    inviteAction: page.inviteAction
                    goTo: page.goTo
                }
                UsageStatsPromptCard { width: body.width }

                Flow {
                    objectName: "overview-tiles"
                    width: body.width
                    spacing: 12
                    Repeater {
                        model: AdminViews.overviewTiles(body.o)
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "stat-" + modelData.label
                            width: 150
                            height: 86
                            radius: 8
                            color: "#FF1C1618"
                            border.color: "#FF2A2426"
                            Column {
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                Text {
                                    objectName: "stat-value"
                                    text: modelData.value
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 26
                                    font.weight: 800
                                }
                                Text {
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    color: "#FFB8AFAA"
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }

                AdminCard {
                    width: body.width
                    title: "Library scan"
                    trailing: Component {
                        AdminTextButton {
                            objectName: "scan-now"
                            icon: "refresh"
                            label: body.o.scan.running ? "Scanning…" : "Scan now"
                            enabled_: !body.o.scan.running
                            onClicked: page._scan()
                        }
                    }
                    Text {
                        objectName: "scan-line"
                        text: AdminViews.scanLine(body.o.scan)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 15
                    }
                }

                AdminCard {
                    width: body.width
                    title: "Downloading now"
                    Column {
                        spacing: 10
                        Text {
                            objectName: "no-downloads"
                            visible: body.o.activeDownloads.length === 0
                            text: "Nobody is downloading anything right now."
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 15
                        }
                        Repeater {
                            model: body.o.activeDownloads
                            delegate: Item {
                                id: dl
                                required property var modelData
                                required property int index
                                objectName: "download-" + index
                                readonly property real free: width - tail.width - 24
                                width: parent.width
                                height: 24
                                Text {
                                    objectName: "download-title"
                                    width: dl.free * 3 / 5
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AdminViews.downloadTitle(dl.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: "white"
                                    font.pixelSize: 14
                                }
                                ThinProgress {
                                    objectName: "download-bar"
                                    x: dl.free * 3 / 5 + 12
                                    width: dl.free * 2 / 5
                                    height: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    value: dl.modelData.progress
                                    fillColor: Theme.accent
                                    trackColor: "#66FFFFFF"
                                }
                                Text {
                                    id: tail
                                    objectName: "download-tail"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AdminViews.downloadTail(dl.modelData)
                                    textFormat: Text.PlainText
                                    color: "#FFB8AFAA"
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }

                AdminCard {
                    width: body.width
                    title: "Now playing"
                    Column {
                        readonly property var lines: AdminViews.nowPlaying(body.o)
                        spacing: 6
                        Text {
                            objectName: "nothing-playing"
                            visible: parent.lines.length === 0
                            text: "Nothing is playing right now."
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 15
                        }
                        Repeater {
                            model: parent.lines
                            delegate: Text {
                                required property string modelData
                                required property int index
                                objectName: "playing-" + index
                                width: parent.width
                                text: modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 15
                            }
                        }
                    }
                }

                AdminCard {
                    objectName: "overview-devices"
                    width: body.width
                    title: AdminViews.devicesTitle(body.o)
                    Column {
                        spacing: 8
                        Repeater {
                            model: AdminViews.listedDevices(body.o)
                            delegate: Item {
                                id: row
                                required property var modelData
                                readonly property bool low: AdminViews.diskLow(modelData)
                                objectName: "overview-device-" + modelData.id
                                width: parent.width
                                height: 22
                                Rectangle {
                                    id: dot
                                    width: 8
                                    height: 8
                                    radius: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: row.modelData.online ? "#FF6FF0D2" : "#FF666666"
                                }
                                Text {
                                    id: deviceName
                                    anchors.left: dot.right
                                    anchors.leftMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth,
                                                    row.width - 30 - appVersion.implicitWidth - free.implicitWidth)
                                    text: AdminViews.tileTitle(row.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: "white"
                                    font.pixelSize: 14
                                }
                                Text {
                                    id: appVersion
                                    anchors.left: deviceName.right
                                    anchors.leftMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.appVersion !== "" ? "v" + row.modelData.appVersion : ""
                                    textFormat: Text.PlainText
                                    color: "#FF857B77"
                                    font.pixelSize: 13
                                }
                                Text {
                                    id: free
                                    objectName: row.low ? "low-disk-" + row.modelData.id : "free-disk-" + row.modelData.id
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AdminViews.freeText(row.modelData)
                                    textFormat: Text.PlainText
                                    color: row.low ? "#FFFFC56B" : "#FFB8AFAA"
                                    font.weight: row.low ? 700 : 400
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
