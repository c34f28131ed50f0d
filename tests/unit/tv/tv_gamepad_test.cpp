// Game controllers as remotes: the mapper's presses, repeats, B holds and
// stick hysteresis on the virtual clock, and real controllers read through
// SDL (its virtual joystick always; a uinput pad where the machine lets us
// make one).

#include "core/scheduler.h"
#include "support/virtual_pad.h"
#include "tv/tv_input_pad.h"

#include <SDL2/SDL.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/uinput.h>
#include <unistd.h>

#include <cstring>

namespace ombla::test {
namespace {

// Each action as "name@ms" on the virtual clock; the power menu as "power@ms".
struct PadMapperKit
{
    ScopedVirtualScheduler clock;
    QStringList sent;
    GamepadMapper mapper{[this](TvAction a) { note(tvAction::name(a)); },
                         [this]() { note(QStringLiteral("power")); }};

    void note(const QString& what)
    {
        sent << QStringLiteral("%1@%2").arg(what).arg(clock->monotonicMs());
    }
    void button(PadButton b, double v) { mapper.add(PadInput::ofButton(b, v)); }
    void stick(double x, double y)
    {
        mapper.add(PadInput::ofAxis(PadAxis::leftX, x));
        mapper.add(PadInput::ofAxis(PadAxis::leftY, y));
    }
};

TEST(GamepadMapper, ButtonsActOnceAndTheDpadRepeats)
{
    PadMapperKit kit;
    // A trigger seen as a button: one press at 0.6, released at 0.5.
    kit.button(PadButton::a, 0.4);
    kit.button(PadButton::a, 0.6);
    kit.button(PadButton::a, 0.7);
    kit.button(PadButton::a, 0.5);
    kit.button(PadButton::a, 0.9);
    EXPECT_EQ(kit.sent, QStringList({"select@0", "select@0"}));

    kit.sent.clear();
    kit.button(PadButton::dpadRight, 1);
    kit.clock->advance(1000);
    kit.button(PadButton::dpadRight, 0);
    kit.clock->advance(1000);
    EXPECT_EQ(kit.sent,
              QStringList({"right@0", "right@550", "right@680", "right@810", "right@940"}));

    kit.sent.clear();
    const struct
    {
        PadButton button;
        const char* action; // empty: nothing
    } table[] = {
        {PadButton::y, "menu"},
        {PadButton::leftBumper, "seekBack"},
        {PadButton::rightBumper, "seekForward"},
        {PadButton::back, "home"},
        {PadButton::start, "playPause"},
        {PadButton::home, "home"},
        {PadButton::x, ""},
        {PadButton::rightStick, ""},
        {PadButton::leftStick, ""},
        {PadButton::leftTrigger, ""},
    };
    for (const auto& row : table) {
        kit.sent.clear();
        kit.button(row.button, 1);
        kit.clock->advance(2000);
        kit.button(row.button, 0);
        const QStringList want = *row.action
                                     ? QStringList{QStringLiteral("%1@%2")
                                                       .arg(row.action)
                                                       .arg(kit.clock->monotonicMs() - 2000)}
                                     : QStringList{};
        EXPECT_EQ(kit.sent, want) << row.action << " does not repeat nor act on release";
    }
    kit.sent.clear();
    kit.mapper.add(PadInput::ofAxis(PadAxis::rightX, 1));
    kit.mapper.add(PadInput::ofAxis(PadAxis::rightTrigger, 1));
    kit.clock->advance(1000);
    EXPECT_TRUE(kit.sent.isEmpty()) << "the right stick and the trigger axes do nothing";
}

TEST(GamepadMapper, BackHomeAndThePowerMenuByHowLongBIsHeld)
{
    const struct
    {
        qint64 holdMs;
        QStringList want;
    } table[] = {
        {500, {"back@500"}},
        {2000, {"home@1000"}},
        {6000, {"home@1000", "power@5000"}},
    };
    for (const auto& row : table) {
        PadMapperKit kit;
        kit.button(PadButton::b, 1);
        kit.clock->advance(row.holdMs);
        kit.button(PadButton::b, 0);
        kit.clock->advance(10'000);
        EXPECT_EQ(kit.sent, row.want) << row.holdMs;
    }
    PadMapperKit kit;
    kit.button(PadButton::b, 1);
    kit.clock->advance(1500);
    kit.button(PadButton::b, 0);
    kit.button(PadButton::b, 1);
    kit.clock->advance(200);
    kit.button(PadButton::b, 0);
    EXPECT_EQ(kit.sent, QStringList({"home@1000", "back@1700"}))
        << "the next press is not used up by the last one's hold";

    PadMapperKit disposed;
    disposed.button(PadButton::b, 1);
    disposed.button(PadButton::dpadUp, 1);
    disposed.mapper.dispose();
    disposed.clock->advance(6000);
    disposed.button(PadButton::b, 0);
    EXPECT_EQ(disposed.sent, QStringList({"up@0"})) << "nothing after dispose";
}

TEST(GamepadMapper, TheStickTakesADirectionAtSixTenthsAndLetsGoBelowAThird)
{
    const struct
    {
        double x, y;
        const char* action;
    } ties[] = {{0.7, 0.7, "right@0"},
                {0.5, 0.8, "up@0"},
                {-0.9, 0.2, "left@0"},
                {0.1, -0.6, "down@0"},
                {0.59, 0.5, ""}};
    for (const auto& row : ties) {
        PadMapperKit kit;
        kit.stick(row.x, row.y);
        EXPECT_EQ(kit.sent, *row.action ? QStringList{row.action} : QStringList{})
            << row.x << "," << row.y;
    }

    PadMapperKit kit;
    kit.stick(0.7, 0);
    kit.clock->advance(500);
    kit.stick(0.5, 0); // inside the band: still right
    kit.clock->advance(100);
    kit.stick(0.3, 0.2); // centre
    kit.clock->advance(1000);
    EXPECT_EQ(kit.sent, QStringList({"right@0", "right@550"}));

    // A flick from right to left through the centre: each with its own repeat.
    kit.sent.clear();
    kit.stick(0.9, 0);
    kit.clock->advance(300);
    kit.stick(0, 0);
    kit.stick(-0.9, 0);
    kit.clock->advance(600);
    kit.stick(0, 0);
    kit.clock->advance(1000);
    EXPECT_EQ(kit.sent, QStringList({"right@1600", "left@1900", "left@2450"}));
}

// ---- SDL -------------------------------------------------------------------

// The pad and the mapper behind it, the way the TV root joins them. The
// source polls on a thread of its own; a step first has it poll once more
// and hand over what it found, then moves the virtual clock on.
struct PadSourceKit
{
    ScopedVirtualScheduler clock;
    QStringList sent;
    GamepadSource source;
    GamepadMapper mapper{[this](TvAction a) { sent << tvAction::name(a); }, []() {}};
    Broadcast<PadInput>::Subscription subscription =
        source.listen([this](const PadInput& in) { mapper.add(in); });

    void step(qint64 ms)
    {
        source.poll();
        clock->advance(ms);
    }
};

TEST(GamepadSource, AVirtualControllerDrivesTheMapperUntilItIsUnplugged)
{
    PadSourceKit kit;
    ASSERT_TRUE(kit.source.started()) << SDL_GetError();
    EXPECT_TRUE(kit.source.polling());

    VirtualPad pad("Ombla test pad");
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    // The source opens it as a controller.
    kit.step(0);

    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    kit.step(100);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    kit.step(100);
    EXPECT_EQ(kit.sent, QStringList({"select"}));

    kit.sent.clear();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    kit.step(700);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    kit.step(1000);
    EXPECT_EQ(kit.sent, QStringList({"down", "down", "down"})) << "held, it repeats";

    kit.sent.clear();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    kit.step(100);
    EXPECT_EQ(kit.sent, QStringList({"up"})) << "SDL's negative Y is up";

    // Unplugged mid-hold: its releases and a centred stick come first.
    kit.sent.clear();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    kit.step(100);
    pad.unplug();
    kit.step(0);
    const auto before = kit.sent.size();
    kit.step(3000);
    EXPECT_EQ(kit.sent.size(), before) << kit.sent.join(',').toStdString();

    kit.subscription.reset();
    EXPECT_FALSE(kit.source.polling()) << "no listener, no polling";
}

// A kernel pad through uinput, as a USB controller would appear.
TEST(GamepadSource, AUinputPadIsSeenAsAController)
{
    const int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        GTEST_SKIP() << "/dev/uinput is not writable here";
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    for (int key : {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START,
                    BTN_MODE, BTN_THUMBL, BTN_THUMBR})
        ioctl(fd, UI_SET_KEYBIT, key);
    ioctl(fd, UI_SET_EVBIT, EV_ABS);
    uinput_user_dev dev;
    std::memset(&dev, 0, sizeof dev);
    std::strncpy(dev.name, "Ombla uinput pad", UINPUT_MAX_NAME_SIZE - 1);
    dev.id.bustype = BUS_USB;
    dev.id.vendor = 0x045e; // an Xbox 360 pad's ids, which SDL maps without a table
    dev.id.product = 0x028e;
    dev.id.version = 0x0110;
    for (int abs : {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_HAT0X, ABS_HAT0Y}) {
        ioctl(fd, UI_SET_ABSBIT, abs);
        const bool hat = abs == ABS_HAT0X || abs == ABS_HAT0Y;
        dev.absmin[abs] = hat ? -1 : -32768;
        dev.absmax[abs] = hat ? 1 : 32767;
    }
    ASSERT_EQ(write(fd, &dev, sizeof dev), static_cast<ssize_t>(sizeof dev));
    ASSERT_EQ(ioctl(fd, UI_DEV_CREATE), 0);
    const auto send = [fd](int type, int code, int value) {
        input_event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = type;
        ev.code = code;
        ev.value = value;
        EXPECT_EQ(write(fd, &ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
        ev.type = EV_SYN;
        ev.code = SYN_REPORT;
        ev.value = 0;
        EXPECT_EQ(write(fd, &ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
    };
    {
        PadSourceKit kit;
        ASSERT_TRUE(kit.source.started());
        // The device node appears asynchronously: poll on until SDL has it.
        for (int i = 0; i < 200 && SDL_NumJoysticks() == 0; ++i) {
            usleep(10'000);
            kit.step(GamepadSource::kPollMs);
        }
        kit.step(GamepadSource::kPollMs);
        ASSERT_GT(SDL_NumJoysticks(), 0);
        send(EV_KEY, BTN_SOUTH, 1);
        send(EV_KEY, BTN_SOUTH, 0);
        for (int i = 0; i < 100 && kit.sent.isEmpty(); ++i) {
            usleep(10'000);
            kit.step(GamepadSource::kPollMs);
        }
        EXPECT_EQ(kit.sent, QStringList({"select"}));
    }
    ioctl(fd, UI_DEV_DESTROY);
    ::close(fd);
}

} // namespace
} // namespace ombla::test
