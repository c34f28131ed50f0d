#include <QGuiApplication>

#include <gtest/gtest.h>

// Unit tests run with a real Qt application object (offscreen platform), so
// code that needs the event loop, fonts or image decoders works as in the app.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
