#include "support/countdown_pair.h"

#include <QQmlComponent>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace ombla::test {

namespace {

const char* kStartView = R"(
import QtQuick
import Ombla
TogetherStartSequence {
    id: sequence
    property QtObject clock: null
    width: 640
    height: 400
    introOn: false
    now: function() { return sequence.clock ? sequence.clock.serverNow() : 0 }
}
)";

} // namespace

void loadStartView(QQmlComponent& component)
{
    component.setData(kStartView, QUrl(QStringLiteral("qrc:/test/CountStart.qml")));
}

ClockedWindow::ClockedWindow(QQmlComponent& component, TogetherClient& client, qint64 target,
                             std::function<void()> onFrame)
    : m_clockObject(client.clock)
{
    window.resize(640, 400);
    view.reset(component.createWithInitialProperties(
        {{QStringLiteral("clock"), QVariant::fromValue<QObject*>(&m_clockObject)},
         {QStringLiteral("target"), double(target)}}));
    if (auto* item = qobject_cast<QQuickItem*>(view.get()))
        item->setParentItem(window.contentItem());
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window,
                     [this, onFrame = std::move(onFrame)] {
                         // Without it the scene stands still until something
                         // moves, and the clock ticks of a waiting view happen
                         // between the frames a log sees.
                         window.requestUpdate();
                         onFrame();
                     });
    window.show();
}

ClockedWindow::~ClockedWindow()
{
    view.reset();
}

CountScreen::CountScreen(QQmlComponent& startView, TogetherClient& client, qint64 target)
    : ClockedWindow(startView, client, target, [this] { onFrame(); }), m_clock(client.clock)
{
}

const FaceChange* CountScreen::change(int n) const
{
    for (const FaceChange& c : changes)
        if (c.n == n)
            return &c;
    return nullptr;
}

std::vector<int> CountScreen::order() const
{
    std::vector<int> out;
    for (const FaceChange& c : changes)
        out.push_back(c.n);
    return out;
}

void CountScreen::onFrame()
{
    const qint64 wall = wallMs();
    const qint64 server = m_clock->serverNow();
    const qint64 twoBefore = m_walls[0];
    m_walls = {m_walls[1], wall};
    if (!view)
        return;
    QObject* loader = view->findChild<QObject*>(QStringLiteral("together-countdown"));
    QObject* countdown = loader ? loader->property("item").value<QObject*>() : nullptr;
    if (!countdown)
        return;
    const QVariantMap face = countdown->property("face").toMap();
    const int n =
        face.value(QStringLiteral("done")).toBool() ? 0 : face.value(QStringLiteral("n")).toInt();
    const double left = countdown->property("leftMs").toDouble();
    // The countdown is made 4 s before the start. Frames 900 ms apart or
    // more can miss a face: the start sequence and the countdown each read
    // the clock once a frame, a moment apart, so a face needs a frame well
    // inside its second.
    if ((std::isnan(m_lastLeft) ? 4000.0 : m_lastLeft) - left >= 900)
        m_unseen = true;
    // The countdown is there a moment before the sequence shows it.
    if (!view->property("counting").toBool()) {
        m_lastLeft = left;
        return;
    }
    if (n != m_lastN)
        changes.push_back(FaceChange{n, m_lastLeft, left, server, wall, twoBefore});
    m_lastN = n;
    m_lastLeft = left;
}

qint64 estimateBound(const TogetherClient& client, qint64 serverDelayMs)
{
    const auto& s = client.clock->accepted();
    return s ? (s->rttMs - serverDelayMs) / 2 + 2 : 1'000'000;
}

} // namespace ombla::test

