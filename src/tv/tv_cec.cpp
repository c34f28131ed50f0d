/*
 * Runs the cec-client tool and turns the frames it prints into remote-control actions and standby
 * notices. Output bytes become lines in CecClientLink, lines become CecFrame values, and
 * handleFrame maps those to events for CecKeyReader and the standby callback. TvCec owns the
 * running link, starts it in a coroutine and retries after a failure. A generation counter lets a
 * stop overrule a launch still in flight, and every link let go is disconnected before it is
 * closed, so its end does not count as a failure.
 */
#include "tv/tv_cec.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/json.h"
#include "tv/tv_keys.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace ombla {

namespace {

const QString kCecLog = QStringLiteral("tv");

bool isHexPair(const QString& part)
{
    if (part.size() != 2)
        return false;
    for (const QChar c : part) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// These are message opcodes, a different number space from the key codes in cecActionOf: 0x44 here
// is a key press, while there it is play.
constexpr int kUserControlPressed = 0x44;
constexpr int kUserControlReleased = 0x45;
constexpr int kStandby = 0x36;
constexpr int kReportPowerStatus = 0x90;
constexpr int kActiveSource = 0x82;

} // namespace

// ---- frames ----------------------------------------------------------------

std::optional<CecFrame> CecFrame::fromCecClient(const QString& line)
{
    // Only traffic after ">>" matches, so frames the tool itself sends are not read back as input.
    static const QRegularExpression traffic(
        QStringLiteral(R"(>>\s+([0-9a-fA-F]{2}(?::[0-9a-fA-F]{2})*))"));
    const auto match = traffic.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return parse(match.captured(1));
}

std::optional<CecFrame> CecFrame::parse(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    std::vector<std::uint8_t> bytes;
    for (const QString& part : parts) {
        if (!isHexPair(part))
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
    }
    // There is at least one byte here: split yields at least one part, and an empty part was
    // refused above. For "01:44:01" the first byte gives initiator 0 and destination 1, then
    // opcode 0x44 and the operand 0x01.
    CecFrame frame;
    frame.initiator = bytes[0] >> 4;
    frame.destination = bytes[0] & 0x0f;
    // A frame of one byte has no opcode, and cecEventOf makes no event of it.
    if (bytes.size() > 1)
        frame.opcode = bytes[1];
    if (bytes.size() > 2)
        frame.operands.assign(bytes.begin() + 2, bytes.end());
    return frame;
}

QString CecFrame::text() const
{
    QStringList parts{QStringLiteral("%1").arg((initiator << 4) | destination, 2, 16, QChar(u'0'))};
    if (opcode)
        parts << QStringLiteral("%1").arg(*opcode, 2, 16, QChar(u'0'));
    for (const auto b : operands)
        parts << QStringLiteral("%1").arg(b, 2, 16, QChar(u'0'));
    return parts.join(u':');
}

std::optional<CecEvent> cecEventOf(const CecFrame& frame)
{
    if (!frame.opcode)
        return std::nullopt;
    const bool fromTv = frame.initiator == 0;
    switch (*frame.opcode) {
    case kUserControlPressed:
        if (frame.operands.empty())
            return std::nullopt;
        return CecKeyDown{frame.operands[0]};
    case kUserControlReleased:
        return CecKeyUp{};
    case kStandby:
        // A standby sent by another device to a single address is ignored; it counts only from the
        // TV or as a broadcast.
        if (fromTv || frame.destination == 15)
            return CecStandby{};
        return std::nullopt;
    case kReportPowerStatus:
        // 0x01 standby, 0x03 on its way from on to standby.
        if (fromTv && !frame.operands.empty() &&
            (frame.operands[0] == 0x01 || frame.operands[0] == 0x03))
            return CecStandby{};
        return std::nullopt;
    case kActiveSource:
        // The frames come from received traffic, so an active source announced here is taken as
        // another device claiming the screen, whoever sent it.
        return CecSourceLost{};
    default:
        return std::nullopt;
    }
}

// Several codes share one action, such as 0x44 and 0x60 for play. The digits 0x20 to 0x29 end in
// the default, because _down handles them before it asks here.
std::optional<TvAction> cecActionOf(std::uint8_t code)
{
    using A = TvAction;
    switch (code) {
    case 0x00:
    case 0x2B:
        return A::select;
    case 0x01:
        return A::up;
    case 0x02:
        return A::down;
    case 0x03:
        return A::left;
    case 0x04:
        return A::right;
    case 0x09:
        return A::home;
    case 0x0A:
    case 0x0B:
    case 0x35:
        return A::menu;
    case 0x0D:
    case 0x91:
        return A::back;
    case 0x30:
    case 0x37:
        return A::pageUp;
    case 0x31:
    case 0x38:
        return A::pageDown;
    case 0x41:
        return A::volumeUp;
    case 0x42:
        return A::volumeDown;
    case 0x43:
        return A::mute;
    case 0x44:
    case 0x60:
        return A::play;
    case 0x45:
    case 0x64:
        return A::stop;
    case 0x46:
        return A::pause;
    case 0x48:
        return A::seekBack;
    case 0x49:
        return A::seekForward;
    case 0x4B:
        return A::next;
    case 0x4C:
        return A::previous;
    case 0x61:
        return A::playPause;
    default:
        return std::nullopt;
    }
}

// ---- the key reader --------------------------------------------------------

CecKeyReader::CecKeyReader(std::function<void(TvAction)> onAction, std::function<void(int)> onDigit,
                           std::function<void()> onPowerMenu)
    : m_onAction(std::move(onAction)), m_onDigit(std::move(onDigit)),
      m_onPowerMenu(std::move(onPowerMenu))
{}

// Standby and a lost source take the last branch: they drop the held key, so a pending Select or
// Back does not act once the TV is off or elsewhere.
void CecKeyReader::add(const CecEvent& event)
{
    if (const auto* down = std::get_if<CecKeyDown>(&event))
        _down(down->code);
    else if (std::holds_alternative<CecKeyUp>(event))
        _up();
    else
        reset();
}

void CecKeyReader::reset()
{
    m_held.reset();
    m_fired = false;
    m_release.cancel();
    m_hold.cancel();
    m_longHold.cancel();
}

void CecKeyReader::_down(std::uint8_t code)
{
    const bool repeat = m_held == code;
    // Another code without a release between means the first key is up, so a waiting Select or
    // Back still acts before the new key is taken.
    if (!repeat && m_held)
        _up();
    m_held = code;
    // Stands in for a release frame that does not come. It is shorter than the hold times, so a
    // long press is reached only while repeat frames keep arriving.
    m_release = Timer::singleShot(kReleaseMs, [this]() { _up(); });
    if (code >= 0x20 && code <= 0x29) {
        if (!repeat && m_onDigit)
            m_onDigit(code - 0x20);
        return;
    }
    const auto action = cecActionOf(code);
    if (!action)
        return;
    // Whether these two are short or long is known only later, so the press just arms the timers.
    // Repeat frames must leave them alone: arming them again each time would keep a long press
    // from completing.
    if (*action == TvAction::select || *action == TvAction::back) {
        if (repeat)
            return;
        m_fired = false;
        m_longHold.cancel();
        if (*action == TvAction::select) {
            m_hold = Timer::singleShot(kMenuHoldMs, [this]() { _fire(TvAction::menu); });
        } else {
            m_hold = Timer::singleShot(kHomeHoldMs, [this]() { _fire(TvAction::home); });
            // Runs beside the home timer and does not check m_fired: Back held for 5 s gives home
            // at 1 s and then the power menu. Setting m_fired keeps the release from adding a
            // back.
            m_longHold = Timer::singleShot(kPowerHoldMs, [this]() {
                m_fired = true;
                if (m_onPowerMenu)
                    m_onPowerMenu();
            });
        }
        return;
    }
    if ((!repeat || tvKeyRepeats(*action)) && m_onAction)
        m_onAction(*action);
}

void CecKeyReader::_up()
{
    // Taking the key out first makes a second call harmless: when the 600 ms timer has already
    // ended the press, a late release frame finds no key and does nothing.
    const auto held = std::exchange(m_held, std::nullopt);
    m_release.cancel();
    m_hold.cancel();
    m_longHold.cancel();
    if (!held)
        return;
    const auto action = cecActionOf(*held);
    if ((action == TvAction::select || action == TvAction::back) && !m_fired && m_onAction)
        m_onAction(*action);
    m_fired = false;
}

// Marks the press as used, so _up does not also send the short action when the key is let go.
void CecKeyReader::_fire(TvAction action)
{
    if (m_fired)
        return;
    m_fired = true;
    if (m_onAction)
        m_onAction(action);
}

// ---- the tool --------------------------------------------------------------

CecClientLink::CecClientLink()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &CecClientLink::_read);
    // The tool's own log goes to standard error: read so its pipe never
    // fills, and dropped.
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this]() { m_process.readAllStandardError(); });
    // Output may still be waiting when the process ends, and its last line may lack a line end, so
    // both are delivered before done. m_ended is set before the signal, so slots of done already
    // see the link as ended.
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        _read();
        if (!m_pending.isEmpty())
            Q_EMIT line(QString::fromUtf8(std::exchange(m_pending, {})));
        m_ended = true;
        Q_EMIT done(code);
    });
}

QStringList CecClientLink::arguments(const QString& port)
{
    QStringList args{QStringLiteral("-t"),    QStringLiteral("p"),  QStringLiteral("-o"),
                     QStringLiteral("Ombla"), QStringLiteral("-d"), QStringLiteral("8")};
    if (!port.isEmpty())
        args << port;
    return args;
}

QCoro::Task<std::shared_ptr<CecClientLink>> CecClientLink::start(QString port)
{
    // Deleted later: the last owner may let go from inside one of its signals.
    std::shared_ptr<CecClientLink> link(new CecClientLink(),
                                        [](CecClientLink* l) { l->deleteLater(); });
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cec-client"));
    if (program.isEmpty())
        throw std::runtime_error("cec-client is not on the search path");
    const bool started = co_await qCoro(link->m_process).start(program, arguments(port));
    if (!started)
        throw std::runtime_error(link->m_process.errorString().toStdString());
    co_return link;
}

void CecClientLink::_read()
{
    // Output arrives in arbitrary pieces: ">> 01:4" stays in m_pending until "4:01" and a line end
    // complete it. Each line is removed before it is emitted.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray bytes = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        Q_EMIT line(QString::fromUtf8(bytes));
    }
}

void CecClientLink::send(const QString& command)
{
    if (m_ended || m_process.state() != QProcess::Running)
        return;
    m_process.write((command + u'\n').toUtf8());
}

QCoro::Task<void> CecClientLink::close(std::shared_ptr<CecClientLink> link)
{
    // A link that has already ended will not emit done again, so waiting for it below would not
    // return.
    if (!link || link->m_ended || link->m_process.state() == QProcess::NotRunning)
        co_return;
    link->send(QStringLiteral("q"));
    QProcess* process = &link->m_process;
    // The raw pointer holds because this coroutine keeps its own share of the link, even after the
    // caller has let go. A killed process also finishes, so done comes either way.
    Timer kill = Timer::singleShot(kCloseWaitMs, [process]() { process->kill(); });
    co_await qCoro(link.get(), &CecClientLink::done);
}

bool probeCec()
{
#ifdef Q_OS_WIN
    return false;
#else
    return !QStandardPaths::findExecutable(QStringLiteral("cec-client")).isEmpty();
#endif
}

// ---- TvCec -----------------------------------------------------------------

TvCec::TvCec(std::function<bool()> probe, Starter starter)
    : m_probe(std::move(probe)), m_starter(std::move(starter))
{
    // The port is read from the environment at each launch; when it is unset, the tool gets no
    // port argument.
    if (!m_starter)
        m_starter = []() { return CecClientLink::start(qEnvironmentVariable("OMBLA_CEC_PORT")); };
}

TvCec::~TvCec()
{
    m_disposed = true;
    _dropLink();
}

void TvCec::_setState(CecState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void TvCec::start(Callbacks callbacks)
{
    // A second start without a stop between is ignored, its callbacks included.
    if (m_wanted || m_disposed)
        return;
    m_wanted = true;
    m_retries = 0;
    if (m_reader)
        m_reader->reset();
    m_reader =
        std::make_unique<CecKeyReader>(std::move(callbacks.onAction), std::move(callbacks.onDigit),
                                       std::move(callbacks.onPowerMenu));
    m_onStandby = std::move(callbacks.onStandby);
    // Asked once per object: a tool installed later is not noticed by this instance.
    if (!m_probed)
        m_probed = m_probe ? m_probe() : false;
    if (*m_probed)
        detach(_open(), kCecLog);
    else
        _setState(CecState::unavailable);
}

QCoro::Task<void> TvCec::_open()
{
    // Lets in one launch at a time and none while a link is held, so a retry and a new start
    // cannot run the tool twice.
    if (!m_wanted || m_link || m_opening)
        co_return;
    m_opening = true;
    _setState(CecState::starting);
    const std::uint64_t generation = ++m_generation;
    QPointer<TvCec> self(this);
    std::shared_ptr<CecClientLink> link;
    QString error;
    try {
        link = co_await m_starter();
    } catch (...) {
        error = reg::describeException(std::current_exception());
    }
    // The object may be destroyed during the wait. From here only locals may be used, and a tool
    // that did start still has to be closed.
    if (!self) {
        detach(CecClientLink::close(link), kCecLog);
        co_return;
    }
    // Cleared before the generation check, since the _open called there would otherwise turn back
    // at its own guard.
    m_opening = false;
    if (generation != m_generation) {
        // A stop came while the tool was starting: it wins. A start after
        // that stop opens anew.
        if (link)
            detach(CecClientLink::close(link), kCecLog);
        else
            appLog().warn(kCecLog, QStringLiteral("HDMI-CEC failed to start"),
                          Json{{"error", json::str(error)}});
        if (m_wanted)
            detach(_open(), kCecLog);
        co_return;
    }
    if (!link) {
        appLog().warn(kCecLog, QStringLiteral("HDMI-CEC failed to start"),
                      Json{{"error", json::str(error)}});
        if (m_wanted)
            _scheduleRetry();
        co_return;
    }
    m_link = link;
    connect(link.get(), &CecClientLink::line, this, [this](const QString& text) {
        if (const auto frame = CecFrame::fromCecClient(text))
            handleFrame(*frame);
    });
    // Captured raw, because a shared pointer held by the link's own connection would keep the link
    // alive. _ended only compares it.
    CecClientLink* raw = link.get();
    connect(raw, &CecClientLink::done, this, [this, raw]() { _ended(raw); });
    _setState(CecState::on);
    appLog().info(kCecLog, QStringLiteral("HDMI-CEC on"));
    // The tool may have ended before done was connected; that signal is lost, so the end is
    // handled here.
    if (raw->ended())
        _ended(raw);
}

void TvCec::_scheduleRetry()
{
    // The wait grows by 5 s with each failure: 5, 10, 15 and 20 s, and the fifth failure gives up.
    // A successful run does not clear the count; only start does.
    ++m_retries;
    if (m_retries < kMaxRuns) {
        _setState(CecState::starting);
        m_retry =
            Timer::singleShot(m_retries * kRetryStepMs, [this]() { detach(_open(), kCecLog); });
        return;
    }
    if (!m_disposed)
        _setState(CecState::failed);
}

void TvCec::_ended(CecClientLink* link)
{
    if (!m_link || m_link.get() != link)
        return;
    m_link->disconnect(this);
    m_link.reset();
    if (!m_wanted)
        return;
    appLog().warn(kCecLog, QStringLiteral("HDMI-CEC helper stopped"));
    _scheduleRetry();
}

void TvCec::_dropLink()
{
    if (!m_link)
        return;
    m_link->disconnect(this);
    detach(CecClientLink::close(std::exchange(m_link, nullptr)), kCecLog);
}

void TvCec::stop()
{
    // Clearing m_wanted blocks retries, and the new generation makes a launch in flight close its
    // tool when it arrives. The unavailable state is kept, since the probe's answer stays the
    // same.
    m_wanted = false;
    ++m_generation;
    m_retry.cancel();
    if (m_reader)
        m_reader->reset();
    m_reader.reset();
    m_onStandby = nullptr;
    _dropLink();
    if (!m_disposed && m_state != CecState::unavailable)
        _setState(CecState::off);
}

void TvCec::dispose()
{
    // Set before stop, so that no state change is signalled during disposal and a later start is
    // refused.
    m_disposed = true;
    stop();
}

void TvCec::wake()
{
    if (!m_link)
        return;
    m_link->send(QStringLiteral("on 0"));
    m_link->send(QStringLiteral("as"));
}

void TvCec::handleFrame(const CecFrame& frame)
{
    const auto event = cecEventOf(frame);
    if (!event)
        return;
    // The reader goes first, so a held key is forgotten before the standby callback runs.
    if (m_reader)
        m_reader->add(*event);
    if ((std::holds_alternative<CecStandby>(*event) ||
         std::holds_alternative<CecSourceLost>(*event)) &&
        m_onStandby)
        m_onStandby();
}

const reg::ValueProvider<std::shared_ptr<TvCec>> tvCecProvider("tvCecProvider", [](reg::Ref& ref) {
    auto cec = std::make_shared<TvCec>();
    // Disposal with the provider stops the tool even if someone still holds the object.
    ref.onDispose([cec]() { cec->dispose(); });
    return cec;
});

} // namespace ombla
