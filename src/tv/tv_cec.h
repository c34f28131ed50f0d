#pragma once

// The television over HDMI-CEC: its remote's buttons as TV actions and
// digits, its standby, and waking it. The app does not speak to the bus
// itself: it runs the `cec-client` tool as a child process, reads the
// frames the tool prints and writes it the few commands it sends. The TV
// root starts it while TV mode runs with the "cec" preference on.

#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/tv_input.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

enum class CecState { off, starting, on, failed, unavailable };

// One frame of the bus.
struct CecFrame
{
    int initiator = 0;   // 0 is the TV
    int destination = 0; // 15 is broadcast
    std::optional<int> opcode;
    std::vector<std::uint8_t> operands;

    // The first frame received from the bus that a traffic line of the
    // tool names (">>" and the bytes); none for any other line.
    static std::optional<CecFrame> fromCecClient(const QString& line);
    // "01:44:01"; none unless every part is two hexadecimal digits.
    static std::optional<CecFrame> parse(const QString& text);
    QString text() const;
    bool operator==(const CecFrame&) const = default;
};

struct CecKeyDown
{
    std::uint8_t code = 0;
    bool operator==(const CecKeyDown&) const = default;
};
struct CecKeyUp
{
    bool operator==(const CecKeyUp&) const = default;
};
struct CecStandby
{
    bool operator==(const CecStandby&) const = default;
};
struct CecSourceLost
{
    bool operator==(const CecSourceLost&) const = default;
};
using CecEvent = std::variant<CecKeyDown, CecKeyUp, CecStandby, CecSourceLost>;

std::optional<CecEvent> cecEventOf(const CecFrame& frame);
// The action of a user-control code; none for digits and unknown codes.
std::optional<TvAction> cecActionOf(std::uint8_t code);

// The TV remote's codes to actions with the keyboard's long presses: a
// key is held from its first press frame until a release frame, a press
// of another code or 600 ms without a press frame. Select and Back act on
// release; held, select is menu after 700 ms, back home after 1 s and the
// power menu after 5 s. Moves, seeking and volume act on every repeat
// frame, digits and other actions only on the first.
class CecKeyReader
{
public:
    static constexpr qint64 kReleaseMs = 600;
    static constexpr qint64 kMenuHoldMs = 700;
    static constexpr qint64 kHomeHoldMs = 1000;
    static constexpr qint64 kPowerHoldMs = 5000;

    CecKeyReader(std::function<void(TvAction)> onAction, std::function<void(int)> onDigit,
                 std::function<void()> onPowerMenu);
    CecKeyReader(const CecKeyReader&) = delete;
    CecKeyReader& operator=(const CecKeyReader&) = delete;

    void add(const CecEvent& event);
    // Forgets the held key without acting.
    void reset();

private:
    void _down(std::uint8_t code);
    void _up();
    void _fire(TvAction action);

    std::function<void(TvAction)> m_onAction;
    std::function<void(int)> m_onDigit;
    std::function<void()> m_onPowerMenu;
    std::optional<std::uint8_t> m_held;
    bool m_fired = false;
    Timer m_release;
    Timer m_hold;
    Timer m_longHold;
};

// The running tool: its output as lines, commands to its input, its end.
class CecClientLink : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kCloseWaitMs = 3000;

    // The tool's arguments: a playback device named "Ombla" that prints
    // the bus traffic, on the given adapter port when there is one.
    static QStringList arguments(const QString& port);
    // Runs `cec-client` from the search path; throws when it cannot start.
    static QCoro::Task<std::shared_ptr<CecClientLink>> start(QString port);

    // Writes the command and a line end; dropped when the tool is gone.
    void send(const QString& command);
    bool ended() const { return m_ended; }
    qint64 pid() const { return m_process.processId(); }

    // Sends "q", waits up to 3 s for the tool to end, then kills it.
    static QCoro::Task<void> close(std::shared_ptr<CecClientLink> link);

Q_SIGNALS:
    // One line of the tool's output, decoded as UTF-8 (a malformed byte
    // becomes a replacement character rather than stopping the reading).
    void line(const QString& text);
    void done(int exitCode);

private:
    CecClientLink();
    void _read();
    QProcess m_process;
    QByteArray m_pending;
    bool m_ended = false;
};

// Whether `cec-client` can be used on this computer.
bool probeCec();

class TvCec : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRuns = 5;
    static constexpr qint64 kRetryStepMs = 5000;

    struct Callbacks
    {
        std::function<void(TvAction)> onAction;
        std::function<void(int digit)> onDigit;
        std::function<void()> onPowerMenu;
        // The television went to standby or left this input.
        std::function<void()> onStandby;
    };
    using Starter = std::function<QCoro::Task<std::shared_ptr<CecClientLink>>()>;

    // The probe and the starter default to the real ones.
    explicit TvCec(std::function<bool()> probe = probeCec, Starter starter = {});
    ~TvCec() override;

    void start(Callbacks callbacks);
    void stop();
    // Turns the TV on and makes this computer its active source.
    void wake();
    void dispose();
    CecState state() const { return m_state; }
    // Failed or ended runs since the last start.
    int retries() const { return m_retries; }
    void handleFrame(const CecFrame& frame);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> _open();
    void _scheduleRetry();
    void _ended(CecClientLink* link);
    void _setState(CecState state);
    void _dropLink();

    std::function<bool()> m_probe;
    Starter m_starter;
    CecState m_state = CecState::off;
    std::shared_ptr<CecClientLink> m_link;
    std::unique_ptr<CecKeyReader> m_reader;
    std::function<void()> m_onStandby;
    bool m_wanted = false;
    bool m_opening = false;
    bool m_disposed = false;
    int m_retries = 0;
    // A start supersedes what an earlier start or a stop left in flight.
    std::uint64_t m_generation = 0;
    Timer m_retry;
    std::optional<bool> m_probed;
};

extern const reg::ValueProvider<std::shared_ptr<TvCec>> tvCecProvider;

} // namespace ombla
