// The view tests fail on a QML warning from one of the app's own files. These
// plant such faults and show that each one is caught, and that what is not
// a view fault is left alone.
#include "support/qml_warnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ombla::test::QmlWarnings;

// Builds one inline component under a name like one of the app's files,
// shows it for one frame (a positioner checks its children's anchors only
// when it lays them out) and hands back what it raised.
QStringList warningsOf(const char* qml, const char* url)
{
    QmlWarnings::take();
    {
        QQmlEngine engine;
        QQmlComponent c(&engine);
        c.setData(qml, QUrl(QString::fromLatin1(url)));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(c.create()));
        EXPECT_TRUE(root) << c.errorString().toStdString();
        if (root) {
            QQuickWindow window;
            window.resize(200, 100);
            root->setParentItem(window.contentItem());
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            (void)window.grabWindow(); // lays out and draws one frame now
            root.reset();
        }
    }
    return QmlWarnings::take();
}

struct Planted
{
    const char* fault;
    const char* qml;
    const char* says;
};

TEST(QmlWarnings, EveryPlantedViewFaultIsCollected)
{
    const Planted cases[] = {
        {"an item anchored inside a Row",
         "import QtQuick\nRow { Text { text: \"ombla\" } MouseArea { anchors.fill: parent } }",
         "Cannot specify left, right, horizontalCenter, fill or centerIn anchors"},
        {"a binding to a name that does not exist", "import QtQuick\nItem { width: noSuchName }",
         "ReferenceError: noSuchName is not defined"},
        {"a binding of the wrong type",
         "import QtQuick\nItem { property var box: 5; Item { anchors.fill: parent.box } }",
         "Unable to assign int to QQuickItem*"},
        {"a type that does not exist",
         "import QtQuick\nItem { Component.onCompleted: Qt.createQmlObject("
         "\"import QtQuick\\nNoSuchType {}\", this, \"qrc:/planted/Made.qml\") }",
         "NoSuchType is not a type"},
        {"a call on null",
         "import QtQuick\nItem { Component.onCompleted: parent.forceActiveFocus() }", "TypeError"},
    };
    for (const Planted& p : cases) {
        SCOPED_TRACE(p.fault);
        const QStringList got = warningsOf(p.qml, "qrc:/planted/Fault.qml");
        ASSERT_FALSE(got.isEmpty());
        for (const QString& w : got) {
            EXPECT_TRUE(w.contains(QLatin1String(p.says))) << w.toStdString();
            EXPECT_TRUE(w.contains(QLatin1String("qrc:/planted/"))) << w.toStdString();
        }
    }
}

// A view's debug output and the C++ side's own warnings are not view faults;
// tests that provoke those on purpose must not fail for them.
TEST(QmlWarnings, LeavesWhatIsNoViewFault)
{
    EXPECT_TRUE(warningsOf("import QtQuick\nItem { Component.onCompleted: console.log(\"hello\") }",
                           "qrc:/planted/Talks.qml")
                    .isEmpty());
    QmlWarnings::take();
    qWarning("a service could not reach its server");
    EXPECT_EQ(QmlWarnings::count(), 0);
}

// The start-up test reads the app's error output, where only the text of a
// message is left.
TEST(QmlWarnings, PicksTheViewWarningsOutOfAProcessOutput)
{
    const QString output = QStringLiteral(
        "QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0\n"
        "qrc:/Ombla/TopNav.qml:39:9: QML Wordmark: Cannot specify left, right, horizontalCenter, "
        "fill or centerIn anchors for items inside Row\n"
        "Ombla is already running, but did not answer.\n"
        "qrc:/Ombla/ArtView.qml:45: TypeError: Cannot read property 'width' of null\n");
    EXPECT_EQ(ombla::test::appQmlWarningLines(output),
              (QStringList{output.section(QLatin1Char('\n'), 1, 1),
                           output.section(QLatin1Char('\n'), 3, 3)}));
}

} // namespace
