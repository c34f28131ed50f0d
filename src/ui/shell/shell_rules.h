#pragma once

#include "core/scheduler.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

// Active downloads (queued, downloading or waiting); 0 until the download
// list exists, then its active count.
extern const reg::ValueProvider<int> activeDownloadCountProvider;

namespace shell {

constexpr qint64 kSearchDebounceMs = 250;
constexpr qint64 kBackOnlineMs = 2600;

// A link is active for "/" only on "/" itself, for other routes on every
// location below them.
bool linkActive(const QString& route, const QString& location);
// The top bar's links in order: {label, route, active, count}; count is
// set only when above 0.
QVariantList navLinks(const QString& location, int activeDownloads, int readyRequests);
// Where the search box goes for a text: "/search?q=" with the trimmed text
// form-encoded (a space is "+", a typed "+" is "%2B"), or "/search".
QString searchLocation(const QString& text);
// Narrower than 1280 logical pixels, the bar is compact.
bool compactBar(double width);
int searchBoxWidth(bool open, double windowWidth);
// The bar turns solid once the page has scrolled more than 8 px.
bool scrolledPast(double offset);
// Where a desktop page's content starts: the page fills the window and
// scrolls under the 68-pixel bar, so its title starts below the bar with
// room to breathe.
constexpr int kPageTop = 96;

} // namespace shell

// The rules above, for the views.
class ShellRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int pageTop READ pageTop CONSTANT)
public:
    int pageTop() const { return shell::kPageTop; }
    Q_INVOKABLE QVariantList navLinks(const QString& location, int downloads, int requests) const
    {
        return shell::navLinks(location, downloads, requests);
    }
    Q_INVOKABLE bool compactBar(double width) const { return shell::compactBar(width); }
    Q_INVOKABLE int searchBoxWidth(bool open, double width) const
    {
        return shell::searchBoxWidth(open, width);
    }
    Q_INVOKABLE bool scrolledPast(double offset) const { return shell::scrolledPast(offset); }
    Q_INVOKABLE bool phoneLayout(double width) const;
    // The query a search location carries, without the spaces around it.
    Q_INVOKABLE QString searchQuery(const QString& q) const { return q.trimmed(); }
};

// The search box's wait: every edit restarts it; when it runs out the box
// asks to go to the search location. It dies with the box, so a wait that
// outlives its box does nothing.
class SearchDebounce : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The wait after the last edit: the top bar's 250 ms unless a field
    // asks for its own.
    Q_PROPERTY(int delay MEMBER m_delay NOTIFY delayChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE void changed(const QString& text);
    Q_INVOKABLE void cancel() { m_timer.cancel(); }
    bool pending() const { return m_timer.isActive(); }

Q_SIGNALS:
    void go(const QString& location);
    void delayChanged();

private:
    Timer m_timer;
    int m_delay = int(shell::kSearchDebounceMs);
};

// What the offline banner shows: "offline", "online" (back online, for a
// while) or "none", following the online flag.
class OfflineBannerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString identity READ identity NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
public:
    explicit OfflineBannerState(QObject* parent = nullptr);

    QString identity() const;
    bool retrying() const { return m_retrying; }
    // One heartbeat; the button stays disabled until it has completed.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> _retry(QPointer<OfflineBannerState> self);
    void onOnline(const std::optional<bool>& previous, bool next);

    bool m_online = true;
    bool m_backOnline = false;
    bool m_retrying = false;
    Timer m_hide;
    reg::Subscription m_sub;
};

} // namespace ombla
