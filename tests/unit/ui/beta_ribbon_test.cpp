/*
 * Tests a corner ribbon for beta builds that hides while a player is open. A provider counts the
 * open players, and a plain rule combines that count with the build kind. The scene class loads
 * the ribbon host from inline QML into a real window with its own registry; the tests change the
 * count there, settle the scene, then read the item, click through it or grab its pixels. The
 * registry is made current before the QML is created and stays so until the QML is gone.
 */
#include "app/qml_setup.h"
#include "registry/registry.h"
#include "ui/beta_ribbon.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace ombla;

namespace {

TEST(BetaRibbon, OpenPlayerCountNeverGoesBelowZero)
{
    reg::Registry r;
    auto& players = r.holder(playerOpenProvider);
    const struct
    {
        bool open;
        int answer;
        int count;
    } steps[] = {
        {false, 0, 0},               // closing with none open
        {true, 0, 1},  {true, 1, 2}, // opened answers the count before
        {false, 1, 1}, {false, 0, 0}, {false, 0, 0},
    };
    // The steps share one count, so their order matters. Closing answers the count after it, 2 to
    // 1 giving 1, and at 0 both answer and count stay 0.
    for (const auto& s : steps) {
        EXPECT_EQ(s.open ? players.opened() : players.closed(), s.answer);
        EXPECT_EQ(r.read(playerOpenProvider), s.count);
    }
    for (bool beta : {false, true})
        for (int open : {0, 1, 2})
            EXPECT_EQ(showBetaRibbon(beta, open), beta && open == 0) << beta << open;
}

// The host over a button in the top-right corner, in a real window.
class RibbonScene
{
public:
    explicit RibbonScene(bool beta) : registry({reg::overrideValue(betaBuildProvider, beta)})
    {
        reg::Registry::setCurrent(&registry);
        prepareQmlEngine(engine);
        QQmlComponent c(&engine);
        c.setData(R"(
import QtQuick
import Ombla
BetaRibbonHost {
    width: 300; height: 200
    property int clicks: 0
    MouseArea {
        x: 240; y: 0; width: 60; height: 60
        onClicked: parent.parent.clicks++
    }
}
)",
                  QUrl(QStringLiteral("qrc:/test/RibbonScene.qml")));
        root.reset(qobject_cast<QQuickItem*>(c.create()));
        if (!root)
            ADD_FAILURE() << c.errorString().toStdString();
        window.resize(300, 200);
        window.setColor(Qt::black);
        // Sets only the visual parent; the unique_ptr remains the owner.
        root->setParentItem(window.contentItem());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~RibbonScene()
    {
        // Destroys the items while the engine, the window and the current registry still exist.
        root.reset();
        reg::Registry::setCurrent(nullptr);
    }

    QQuickItem* ribbon() const
    {
        return root->findChild<QQuickItem*>(QStringLiteral("betaRibbon"));
    }
    void settle()
    {
        // The registry goes first, so that events it posts are handled in the same call.
        registry.flush();
        QCoreApplication::processEvents();
    }

    reg::Registry registry;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

TEST(BetaRibbon, ShowsOnBetaBuildsWhileNoPlayerIsOpen)
{
    for (bool beta : {false, true}) {
        SCOPED_TRACE(beta ? "beta" : "release");
        RibbonScene scene(beta);
        QQuickItem* ribbon = scene.ribbon();
        ASSERT_TRUE(ribbon);
        auto& players = scene.registry.holder(playerOpenProvider);
        // Hidden means zero width too: x is 300 - 58 = 242 on beta, and 300 on release.
        const int expected = beta ? 58 : 0;
        EXPECT_EQ(ribbon->isVisible(), beta);
        EXPECT_EQ(ribbon->width(), expected);
        EXPECT_EQ(ribbon->x(), 300 - expected) << "pinned to the right edge";
        // Two opens and one close tell a count from a plain flag.
        players.opened();
        players.opened();
        scene.settle();
        EXPECT_FALSE(ribbon->isVisible());
        players.closed();
        scene.settle();
        EXPECT_FALSE(ribbon->isVisible()) << "one of two players is still open";
        players.closed();
        scene.settle();
        EXPECT_EQ(ribbon->isVisible(), beta);
    }
}

TEST(BetaRibbon, ClicksUnderTheCornerReachTheApp)
{
    RibbonScene scene(true);
    ASSERT_TRUE(scene.ribbon()->isVisible());
    // Right on the band, where the ribbon is painted.
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(300 - 14, 14));
    // The outermost corner, off the band's centre line yet still inside the ribbon's box.
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(299, 1));
    EXPECT_EQ(scene.root->property("clicks").toInt(), 2);
}

TEST(BetaRibbon, PaintsTheBandInTheAccentAcrossTheCorner)
{
    RibbonScene scene(true);
    auto* painter = scene.root->findChild<BetaRibbonPainter*>(QStringLiteral("betaRibbonPainter"));
    ASSERT_TRUE(painter);
    // With green over black, one channel is enough to tell the band from the background.
    painter->setAccent(QColor(0, 200, 0));
    scene.settle();
    const QImage frame = scene.window.grabWindow();
    const auto at = [&](int x, int y) { return frame.pixelColor(x, y); };
    // The band runs at 45 degrees through (W - 13.5, 13.5); on its centre
    // line, either side of the word, it is the accent at 92 % over the
    // black window.
    for (QPoint p : {QPoint(275, 2), QPoint(298, 25)}) {
        // Both points lie on the centre line, where x - y = 273, as at (286.5, 13.5).
        const QColor band = at(p.x(), p.y());
        // 200 at 92 % is 184; the margin of 8 absorbs blending and rounding.
        EXPECT_NEAR(band.green(), 184, 8)
            << p.x() << "," << p.y() << " " << band.name().toStdString();
        EXPECT_LT(band.red(), 30);
    }
    // The box's corner away from the band stays clear.
    const QColor clear = at(300 - 57, 57);
    // (243, 57) is the box's lower left, where x - y is 186, far from the band's 273.
    EXPECT_LT(clear.green(), 30) << clear.name().toStdString();
    // Nothing is drawn left of the box.
    EXPECT_LT(at(300 - 60, 5).green(), 30);
}

} // namespace
