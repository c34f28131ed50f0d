#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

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
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
