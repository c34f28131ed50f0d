#include "support/gl_driver_pin.h"
#include "support/qml_warnings.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Fails the running test when one of the app's QML files raised a warning
// during it (or after the test before it ended): a broken binding or anchor
// shows here, not on a user's screen.
class QmlWarningListener : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const QString& warning : ombla::test::QmlWarnings::take())
            ADD_FAILURE() << "QML warning: " << warning.toStdString();
    }
};

} // namespace

// Unit tests run with a real Qt application object (offscreen platform), so
// code that needs the event loop, fonts or image decoders works as in the app.
int main(int argc, char** argv)
{
    // A test that runs one case of this program as its child names it with
    // --gtest_filter; the shard it runs in must not split that child's run.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_filter", 14) == 0) {
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_INDEX");
        }
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ombla::test::QmlWarnings::install();
    ombla::test::pinSoftwareGlDriver();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new QmlWarningListener);
    const int failed = RUN_ALL_TESTS();
    // Warnings raised once the last test had ended have no test to fail.
    const QStringList late = ombla::test::QmlWarnings::take();
    for (const QString& warning : late)
        std::fprintf(stderr, "QML warning after the last test: %s\n", qPrintable(warning));
    return failed != 0 || !late.isEmpty() ? 1 : 0;
}
