import QtQuick
import QtTest

// A view fault planted on purpose (not a tst_ file, so the suite does not
// pick it up): a component named like one of the app's own files anchors an
// item inside a Row. The test function passes; the run must still fail.
TestCase {
    id: tc
    name: "PlantedWarning"
    width: 200
    height: 100
    visible: true
    when: windowShown

    function test_brokenAnchorStillBuilds() {
        var row = Qt.createQmlObject("import QtQuick\nRow { Text { text: 'ombla' } MouseArea { anchors.fill: parent } }",
                                     tc, "qrc:/planted/BrokenAnchor.qml")
        verify(row !== null)
        // The row checks its children's anchors when it lays them out.
        tryVerify(function() { return !isPolishScheduled(row) })
        row.destroy()
    }
}
