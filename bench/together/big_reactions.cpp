// The big-reaction layer at 1440x900 over a dark picture, confetti and
// hearts each from the start of their run to its end, beside a full-screen
// painter of the same size that only fills its area with a colour that
// changes every frame, in one run: the p95 of their frame times. Both draw
// through a framebuffer object on every frame, so the ratio is what the
// drawings themselves cost over the plainest full-screen repaint
// (target: <= 2 for each kind).
//
//   bench_big_reactions           three rounds of each, a whole run apiece
//   bench_big_reactions --smoke   one short round (ctest bench-smoke)
//
// Run it under Xvfb (QT_QPA_PLATFORM=xcb) for figures; the smoke run uses
// the offscreen platform.
#include "looks/big_reactions.h"
#include "app/qml_setup.h"
#include "event_loop.h"
#include "frame_stats.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using ombla::bench::median;
using ombla::bench::p95;

// The baseline: one fill of the whole area per frame, its colour moving
// with the progress so every frame is a real repaint.
class PlainFillPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
public:
    explicit PlainFillPainter(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent)
    {
        setRenderTarget(QQuickPaintedItem::FramebufferObject);
    }
    void paint(QPainter* painter) override
    {
        const int shade = int(40 + 120 * m_progress);
        painter->fillRect(QRectF(0, 0, width(), height()), QColor(shade, 60, 200 - shade / 2, 120));
    }
    double progress() const { return m_progress; }
    void setProgress(double p)
    {
        if (p == m_progress)
            return;
        m_progress = p;
        Q_EMIT progressChanged();
        update();
    }

Q_SIGNALS:
    void progressChanged();

private:
    double m_progress = 0;
};

// Both sides lie over the same dark picture, the player's video standing
// in, and run for a big reaction's display time.
const char* kLayer = R"(
import QtQuick
import Ombla
Item {
    width: 1440
    height: 900
    property var controller: null
    Rectangle { anchors.fill: parent; color: "#1B2330" }
    BigReactionLayer { anchors.fill: parent; controller: parent.controller }
}
)";

const char* kPlain = R"(
import QtQuick
import OmblaBench
Item {
    width: 1440
    height: 900
    Rectangle { anchors.fill: parent; color: "#1B2330" }
    PlainFillPainter {
        anchors.fill: parent
        NumberAnimation on progress { from: 0; to: 1; duration: 3400; loops: Animation.Infinite }
    }
}
)";

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        ombla::bench::waitForEvents(5);
}

// Each frame's time from the start of its synchronisation to the end of its
// drawing, while measuring is on.
class FrameClock
{
public:
    explicit FrameClock(QQuickWindow& window)
    {
        m_clock.start();
        m_begin = QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [this] {
                QMutexLocker l(&m_lock);
                m_start = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        m_end = QObject::connect(
            &window, &QQuickWindow::afterFrameEnd, &window,
            [this] {
                QMutexLocker l(&m_lock);
                if (m_measuring && m_start >= 0)
                    m_frames.push_back(double(m_clock.nsecsElapsed() - m_start) / 1e6);
                m_start = -1;
            },
            Qt::DirectConnection);
    }
    ~FrameClock()
    {
        QObject::disconnect(m_begin);
        QObject::disconnect(m_end);
    }
    void measure(bool on)
    {
        QMutexLocker l(&m_lock);
        m_measuring = on;
    }
    std::vector<double> take()
    {
        QMutexLocker l(&m_lock);
        return std::exchange(m_frames, {});
    }

private:
    QMutex m_lock;
    QElapsedTimer m_clock;
    qint64 m_start = -1;
    bool m_measuring = false;
    std::vector<double> m_frames;
    QMetaObject::Connection m_begin, m_end;
};

std::unique_ptr<QObject> make(QQmlEngine& engine, QQuickWindow& window, const char* doc,
                              QObject* controller)
{
    QQmlComponent component(&engine);
    component.setData(doc, QUrl(QStringLiteral("qrc:/bench/BigReactions.qml")));
    std::unique_ptr<QObject> obj(component.createWithInitialProperties(
        controller ? QVariantMap{{QStringLiteral("controller"), QVariant::fromValue(controller)}}
                   : QVariantMap{}));
    auto* item = qobject_cast<QQuickItem*>(obj.get());
    if (!item)
        throw std::runtime_error(component.errorString().toStdString());
    item->setParentItem(window.contentItem());
    return obj;
}

void drop(std::unique_ptr<QObject>& obj)
{
    if (auto* item = qobject_cast<QQuickItem*>(obj.get()))
        item->setParentItem(nullptr);
    obj.reset();
    pump(100);
}

// One big reaction of kind from its start: the frames of its run from
// fromMs to toMs after it was set off.
std::vector<double> runReaction(QQmlEngine& engine, QQuickWindow& window, FrameClock& frames,
                                ombla::models::BigReactionKind kind, int round, int fromMs,
                                int toMs)
{
    ombla::BigReactionController controller([] { return QDateTime::currentMSecsSinceEpoch(); });
    auto layer = make(engine, window, kLayer, &controller);
    pump(200);
    ombla::models::BigReaction r;
    r.kind = kind;
    r.user.id = round + 1;
    r.user.displayName = QStringLiteral("Olive");
    r.atMs = QDateTime::currentMSecsSinceEpoch();
    controller.add(r);
    pump(fromMs);
    if (!controller.showing())
        throw std::runtime_error("the big reaction did not show");
    frames.measure(true);
    pump(toMs - fromMs);
    frames.measure(false);
    controller.dispose();
    drop(layer);
    return frames.take();
}

std::vector<double> runPlain(QQmlEngine& engine, QQuickWindow& window, FrameClock& frames,
                             int fromMs, int toMs)
{
    auto plain = make(engine, window, kPlain, nullptr);
    pump(200 + fromMs);
    frames.measure(true);
    pump(toMs - fromMs);
    frames.measure(false);
    drop(plain);
    return frames.take();
}

void append(std::vector<double>& to, const std::vector<double>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        smoke = smoke || std::strcmp(argv[i], "--smoke") == 0;
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    ombla::prepareQmlEngine(engine);
    qmlRegisterType<PlainFillPainter>("OmblaBench", 1, 0, "PlainFillPainter");
    QQuickWindow window;
    window.resize(1440, 900);
    window.show();
    FrameClock frames(window);

    const int rounds = smoke ? 1 : 3;
    // The whole run but its fade-in and the last moments of its fade-out,
    // when the drawing is already gone.
    const int fromMs = smoke ? 300 : 100;
    const int toMs = smoke ? 800 : 3300;
    std::vector<double> confetti, hearts, plain;
    // Turn about, so a shared machine's load falls on all alike.
    for (int r = 0; r < rounds; ++r) {
        append(confetti,
               runReaction(engine, window, frames, ombla::models::BigReactionKind::confetti, 2 * r,
                           fromMs, toMs));
        append(plain, runPlain(engine, window, frames, fromMs, toMs));
        append(hearts, runReaction(engine, window, frames, ombla::models::BigReactionKind::hearts,
                                   2 * r + 1, fromMs, toMs));
        append(plain, runPlain(engine, window, frames, fromMs, toMs));
    }
    const double base = p95(plain);
    const auto ratio = [base](const std::vector<double>& v) {
        return base > 0 ? p95(v) / base : 0;
    };
    std::printf("frame time p95 at 1440x900: confetti %.2f ms over %zu frames, hearts %.2f ms over "
                "%zu frames, plain fill %.2f ms over %zu frames\n",
                p95(confetti), confetti.size(), p95(hearts), hearts.size(), base, plain.size());
    std::printf("ratio to the plain fill: confetti %.3f, hearts %.3f (target <= 2)\n",
                ratio(confetti), ratio(hearts));
    std::printf("medians: confetti %.2f ms, hearts %.2f ms, plain fill %.2f ms\n", median(confetti),
                median(hearts), median(plain));
    std::printf("%d round(s), %d to %d ms of each run (%s)\n", rounds, fromMs, toMs,
                qPrintable(QGuiApplication::platformName()));
    if (confetti.empty() || hearts.empty() || plain.empty()) {
        std::fprintf(stderr, "no frames were drawn\n");
        return 1;
    }
    return 0;
}

#include "big_reactions.moc"
