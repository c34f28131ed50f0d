#include "tv/tv_player.h"

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

constexpr double kRemoteSkipS = 10;
constexpr double kTvVolumeStep = 5;

QCoro::Task<void> _waitFor(std::shared_ptr<TvDialogAnswer> answer)
{
    if (!answer->done)
        co_await qCoro(answer.get(), &TvDialogAnswer::finished);
}

} // namespace

bool PlayerTvBridge::handle(TvAction action)
{
    switch (action) {
    case TvAction::up:
    case TvAction::menu:
        m_slots.trackMenu();
        break;
    case TvAction::down:
    case TvAction::pageUp:
    case TvAction::pageDown:
        m_slots.poke();
        break;
    case TvAction::left:
    case TvAction::seekBack:
        m_slots.poke();
        m_slots.scrub(-1);
        break;
    case TvAction::right:
    case TvAction::seekForward:
        m_slots.poke();
        m_slots.scrub(1);
        break;
    case TvAction::select:
        if (!m_slots.select()) {
            m_slots.poke();
            m_slots.playPause();
        }
        break;
    case TvAction::playPause:
        m_slots.poke();
        m_slots.playPause();
        break;
    case TvAction::play:
        m_slots.poke();
        m_slots.play();
        break;
    case TvAction::pause:
        m_slots.poke();
        m_slots.pause();
        break;
    case TvAction::back:
    case TvAction::home:
    case TvAction::stop:
        m_slots.stop();
        break;
    case TvAction::next:
        m_slots.poke();
        if (!m_slots.next())
            m_slots.skip(kRemoteSkipS);
        break;
    case TvAction::previous:
        m_slots.poke();
        m_slots.skip(-kRemoteSkipS);
        break;
    case TvAction::volumeUp:
        m_slots.volume(kTvVolumeStep, std::nullopt);
        break;
    case TvAction::volumeDown:
        m_slots.volume(-kTvVolumeStep, std::nullopt);
        break;
    case TvAction::mute:
        m_slots.volume(std::nullopt, -1.0);
        break;
    }
    return true;
}

TvDialogs::~TvDialogs()
{
    // A dialog still waiting is dismissed; the state is not published any
    // more while the registry goes away.
    m_dying = true;
    _end(std::nullopt);
}

std::optional<TvDialog> TvDialogs::build(reg::Ref&)
{
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> TvDialogs::ask(TvDialog dialog)
{
    _end(std::nullopt);
    auto answer = std::make_shared<TvDialogAnswer>();
    m_pending = answer.get();
    setState(std::move(dialog));
    co_await _waitFor(answer);
    std::optional<QString> value = answer->value;
    co_return value;
}

void TvDialogs::answer(const QString& value)
{
    _end(value);
}

void TvDialogs::dismiss()
{
    _end(std::nullopt);
}

void TvDialogs::_end(std::optional<QString> value)
{
    QPointer<TvDialogAnswer> pending = m_pending;
    m_pending = nullptr;
    if (!pending || pending->done)
        return;
    if (!m_dying && hasState() && state())
        setState(std::nullopt);
    pending->done = true;
    pending->value = std::move(value);
    Q_EMIT pending->finished();
}

QCoro::Task<std::optional<QString>>
tvChoose(reg::Registry* context, QList<std::pair<QString, QString>> entries, QString title)
{
    if (!context)
        co_return std::nullopt;
    TvDialog d;
    d.kind = QStringLiteral("choose");
    d.title = std::move(title);
    d.entries = std::move(entries);
    d.focused = 0;
    auto asking = context->holder(tvDialogsProvider).ask(std::move(d));
    std::optional<QString> value = co_await std::move(asking);
    co_return value;
}

QCoro::Task<bool> tvConfirm(reg::Registry* context, QString title, QString yes,
                            std::optional<QString> message, QString no)
{
    if (!context)
        co_return false;
    TvDialog d;
    d.kind = QStringLiteral("confirm");
    d.title = std::move(title);
    d.yes = std::move(yes);
    d.no = std::move(no);
    d.message = std::move(message);
    d.focused = 1;
    auto asking = context->holder(tvDialogsProvider).ask(std::move(d));
    const std::optional<QString> value = co_await std::move(asking);
    co_return value == QStringLiteral("yes");
}

} // namespace ombla

#include "moc_tv_player.cpp"
