/*
 * Decides what the app's frame shows: the top bar's links and sizes, where a search leads, and the
 * state of the offline banner. The functions in the shell namespace are pure and keep no state,
 * and ShellRules passes them on to the views. SearchDebounce turns a burst of edits into one go()
 * signal, carrying a location built by searchLocation. OfflineBannerState follows onlineProvider
 * through a subscription and combines the online flag with a short-lived "back online" flag. Its
 * retry runs as a detached task that may outlast the object.
 */
#include "ui/shell/shell_rules.h"

#include "core/async.h"
#include "core/window_control.h"
#include "services/requests_start.h"
#include "services/telemetry_start.h"
#include "state/app_entries.h"

#include <QUrl>

namespace ombla {

namespace shell {

namespace {
// The count member names which of the two numbers given to navLinks belongs to the link, so the
// table itself can stay constant.
struct LinkRow
{
    const char* label;
    const char* route;
    enum class Count { None, Downloads, Requests } count;
};

constexpr LinkRow kLinks[] = {
    {"Home", "/", LinkRow::Count::None},
    {"TV Shows", "/shows", LinkRow::Count::None},
    {"Movies", "/movies", LinkRow::Count::None},
    {"My List", "/list", LinkRow::Count::None},
    {"My Downloads", "/downloads", LinkRow::Count::Downloads},
    {"Coming Up", "/coming-up", LinkRow::Count::None},
    {"Requests", "/requests", LinkRow::Count::Requests},
};
} // namespace

bool linkActive(const QString& route, const QString& location)
{
    // Every route begins with "/", so the prefix test below would mark Home active everywhere.
    if (route == QLatin1String("/"))
        return location == QLatin1String("/");
    return location.startsWith(route);
}

QVariantList navLinks(const QString& location, int activeDownloads, int readyRequests)
{
    QVariantList out;
    for (const auto& row : kLinks) {
        const QString route = QString::fromLatin1(row.route);
        QVariantMap link{{QStringLiteral("label"), QString::fromLatin1(row.label)},
                         {QStringLiteral("route"), route},
                         {QStringLiteral("active"), linkActive(route, location)}};
        // Links without a counter get 0, which the check below drops, so their map has no "count"
        // key at all.
        const int count = row.count == LinkRow::Count::Downloads  ? activeDownloads
                          : row.count == LinkRow::Count::Requests ? readyRequests
                                                                  : 0;
        if (count > 0)
            link.insert(QStringLiteral("count"), count);
        out.push_back(link);
    }
    return out;
}

QString searchLocation(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("/search");
    // Form encoding, the router's own: percent-encode everything but the
    // unreserved characters, then write spaces as "+".
    QByteArray encoded = QUrl::toPercentEncoding(trimmed, QByteArray(" "));
    // A typed "+" is already "%2B" by now, so each "+" written here stands for a space: "a + b"
    // becomes "a %2B b" and then "a+%2B+b".
    encoded.replace(' ', '+');
    return QStringLiteral("/search?q=") + QString::fromLatin1(encoded);
}

bool compactBar(double width)
{
    return width < 1280.0;
}

int searchBoxWidth(bool open, double windowWidth)
{
    if (!open)
        return 40;
    return windowWidth >= 1280.0 ? 260 : 200;
}

bool scrolledPast(double offset)
{
    return offset > 8.0;
}

} // namespace shell

bool ShellRules::phoneLayout(double width) const
{
    return isPhoneLayout(width);
}

// The location is worked out at the edit and captured by value, so the signal carries the text of
// the last edit.
void SearchDebounce::changed(const QString& text)
{
    m_timer.cancel();
    const QString location = shell::searchLocation(text);
    m_timer = Timer::singleShot(m_delay, [this, location]() { Q_EMIT go(location); });
}

OfflineBannerState::OfflineBannerState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_online = registry->read(onlineProvider);
    m_sub = registry->listen(onlineProvider, [this](const std::optional<bool>& previous,
                                                    bool next) { onOnline(previous, next); });
}

// Only a known change from offline to online starts the "back online" phase; a first value or a
// repeated true does not. Going offline ends that phase at once, and its timer with it.
void OfflineBannerState::onOnline(const std::optional<bool>& previous, bool next)
{
    m_online = next;
    if (previous && !*previous && next) {
        m_backOnline = true;
        m_hide.cancel();
        m_hide = Timer::singleShot(shell::kBackOnlineMs, [this]() {
            m_backOnline = false;
            Q_EMIT changed();
        });
    } else if (!next) {
        m_hide.cancel();
        m_backOnline = false;
    }
    Q_EMIT changed();
}

QString OfflineBannerState::identity() const
{
    // Offline is tested first, so it wins over a "back online" flag.
    if (!m_online)
        return QStringLiteral("offline");
    return m_backOnline ? QStringLiteral("online") : QStringLiteral("none");
}

void OfflineBannerState::retry()
{
    if (m_retrying)
        return;
    m_retrying = true;
    Q_EMIT changed();
    detach(_retry(QPointer<OfflineBannerState>(this)), QStringLiteral("app"));
}

// Static, with a guarded pointer instead of this, because the banner can be destroyed while the
// heartbeat is under way. After the wait, self must be tested before any member is touched.
QCoro::Task<void> OfflineBannerState::_retry(QPointer<OfflineBannerState> self)
{
    try {
        if (auto* registry = reg::Registry::current()) {
            auto beat = telemetryBeat(*registry);
            co_await std::move(beat);
        }
    } catch (...) {
        // The heartbeat reports its own failures; the button comes back.
    }
    if (!self)
        co_return;
    self->m_retrying = false;
    Q_EMIT self->changed();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<int> activeDownloadCountProvider("activeDownloadCountProvider",
                                                          [](reg::Ref&) { return 0; });

} // namespace ombla

#include "moc_shell_rules.cpp"
