#pragma once

// What the frame benchmarks set up alike: their options, and one Qt Quick
// window of 1440 x 900 with the app's QML engine, on the run's X display
// and drawn with OpenGL (under Xvfb that is Mesa's software GL, as on the
// CI machine).

#include "app/qml_setup.h"
#include "event_loop.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ombla::bench {

// --smoke (one short round, as ctest runs it) and --rounds N (3).
struct FrameOptions
{
    bool smoke = false;
    int rounds = 3;

    static FrameOptions parse(int argc, char** argv)
    {
        FrameOptions o;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--smoke") == 0)
                o.smoke = true;
            else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
                o.rounds = std::max(1, std::atoi(argv[++i]));
        }
        if (o.smoke)
            o.rounds = 1;
        return o;
    }
};

// The X display and OpenGL, asked for before the application is made.
inline void useXcbOpenGL()
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

// The engine and its window, shown and left to settle for half a second.
struct FrameWindow
{
    FrameWindow()
    {
        prepareQmlEngine(engine);
        window.resize(1440, 900);
        window.show();
        spinUntil([] { return false; }, 500);
    }

    QQmlEngine engine;
    QQuickWindow window;
};

inline const char* graphicsName(QQuickWindow& window)
{
    switch (window.rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "OpenGL";
    case QSGRendererInterface::Vulkan:
        return "Vulkan";
    default:
        return "other";
    }
}

} // namespace ombla::bench
