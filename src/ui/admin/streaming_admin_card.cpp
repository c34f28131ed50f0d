/*
 * Builds the texts and value maps of the streaming card from the server's report, and sends
 * changed settings and speed test requests back. Free functions make the single phrases, and
 * StreamingAdminViews gathers them into one map for QML. StreamingAdminState starts coroutines
 * that hold it only through a QPointer, since the card can go away while a request runs. After a
 * successful write or test they invalidate the report's provider, so the card's figures come from
 * a fresh report; failures go to the snack bar.
 */
#include "ui/admin/streaming_admin_card.h"

#include "admin/streaming_admin_entry.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "registry/entry_watch.h"
#include "streaming/network_verdict.h"
#include "streaming/streaming_api.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_settings_rules.h"

#include <cmath>

namespace ombla {

namespace {

// Ages on the card are measured against the scheduler's wall clock, not QDateTime's own.
QDateTime streamingNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
}

QString approx(double bps)
{
    return QStringLiteral("~") + formatMbps(bps);
}

// A figure of 0 or less counts as unknown, just like a missing one. The headline and the facts
// line both use this test, so "Unknown" and the hint on how to get a figure appear together.
bool hasUpload(const ServerCapacity& c)
{
    return c.uploadBps && *c.uploadBps > 0;
}

QVariantList choices(std::initializer_list<std::pair<QVariant, const char*>> items)
{
    QVariantList out;
    for (const auto& [value, label] : items)
        out << QVariantMap{{QStringLiteral("value"), value},
                           {QStringLiteral("label"), QString::fromUtf8(label)}};
    return out;
}

} // namespace

QString streamingWhen(const std::optional<QDateTime>& time, const QDateTime& now)
{
    if (!time || !time->isValid())
        return {};
    // Positive for a time in the past, negative for one in the future.
    const qint64 seconds = time->secsTo(now);
    // Future times are negative and so land here too, where the clamp turns them into 0. 3599 s
    // gives "59 min ago".
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(std::clamp<qint64>(seconds / 60, 0, 59));
    // 3600 s gives "1 h ago" and 172799 s gives "47 h ago"; from 172800 s on the last line takes
    // over with "2 days ago", so its plural always fits.
    if (seconds < 48 * 3600)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    return QStringLiteral("%1 days ago").arg(seconds / 86400);
}

QString streamingSourcePhrase(const QString& source)
{
    if (source == u"manual")
        return QStringLiteral("set by you");
    if (source == u"selftest")
        return QStringLiteral("from a speed test");
    if (source == u"observed")
        return QStringLiteral("measured from real downloads");
    // Any source word not listed above, the empty one included, ends here.
    return QStringLiteral("not known yet");
}

QString streamingHeadline(const ServerCapacity& capacity)
{
    return hasUpload(capacity) ? approx(*capacity.uploadBps) : QStringLiteral("Unknown");
}

QString streamingHeadlineNote(const ServerCapacity& capacity, const QDateTime& now)
{
    QString out = QStringLiteral("home upload, ") + streamingSourcePhrase(capacity.source);
    if (capacity.measuredAt)
        out += QStringLiteral(" (") + streamingWhen(capacity.measuredAt, now) + u')';
    return out;
}

QString streamingFactsLine(const ServerCapacity& capacity)
{
    QStringList parts;
    if (capacity.observedBps)
        parts << QStringLiteral("Seen in real downloads: ") + approx(*capacity.observedBps);
    if (capacity.selftestBps)
        parts << QStringLiteral("Speed test: ") + approx(*capacity.selftestBps);
    // The cap is printed without the "~" of the two measured figures.
    if (capacity.capBps)
        parts << QStringLiteral("Your upload cap limits it to ") + formatMbps(*capacity.capBps);
    if (!hasUpload(capacity))
        parts << QStringLiteral("Ombla learns it from real downloads, or type it below. Until "
                                "then, streaming only works on the home network.");
    return parts.join(QStringLiteral(" · "));
}

QString homeUploadFieldText(double mbps)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is caught
    // as well. Infinity passes that test and needs the second one, because llround() has no
    // defined result for it.
    if (!(mbps > 0) || !std::isfinite(mbps))
        return {};
    return QString::number(std::llround(mbps));
}

double homeUploadValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString selftestLastLine(const AdminStreaming& report, const QDateTime& now)
{
    // The time alone decides whether there is a line; a missing figure is shown as 0.
    if (!report.selftestLastAt)
        return {};
    return QStringLiteral("Last: ") + approx(report.selftestLastBps.value_or(0)) +
           QStringLiteral(", ") + streamingWhen(report.selftestLastAt, now);
}

QString streamingBudgetLine(const AdminStreaming& report)
{
    // The percent sign after each placeholder is literal: 80 and 20 give "up to 80% of the upload"
    // and "at least 20%".
    return QStringLiteral("Streams can use up to %1% of the upload; downloads always keep at "
                          "least %2%.")
        .arg(report.budgetPct)
        .arg(report.bulkFloorPct);
}

QString ownerSelftestSubtitle()
{
    return QStringLiteral("Off by default: it contacts ") + QString::fromLatin1(kSpeedTestHost) +
           QStringLiteral(" to measure your home upload. Only runs when you press Test.");
}

QString streamWhatText(const ActiveStream& stream)
{
    QString out = QStringLiteral(" · ") + stream.titleName;
    if (stream.episodeCode)
        out += u' ' + *stream.episodeCode;
    return out;
}

QString streamDetailLine(const ActiveStream& stream)
{
    QString out = stream.lan ? QStringLiteral("Home network") : QStringLiteral("Internet");
    out += QStringLiteral(" · needs ") + approx(stream.needBps);
    // The rate and the lead are each left out while unknown. A lead of 12.6 s reads "13 s ahead".
    if (stream.rateBps)
        out += QStringLiteral(" · getting ") + approx(*stream.rateBps);
    if (stream.leadS)
        out += QStringLiteral(" · %1 s ahead").arg(std::llround(*stream.leadS));
    return out;
}

// ---- StreamingAdminViews -----------------------------------------------------

QVariantMap StreamingAdminViews::body(const QVariant& report) const
{
    // A variant that holds no such report gives a default-constructed one, so the map has all its
    // keys in that case too.
    const AdminStreaming r = report.value<AdminStreaming>();
    // Read once, so the headline's age and the last test's age refer to the same moment.
    const QDateTime now = streamingNow();
    QVariantList streams;
    for (const auto& s : r.streams)
        streams << QVariantMap{{QStringLiteral("lan"), s.lan},
                               {QStringLiteral("who"), s.who},
                               {QStringLiteral("what"), streamWhatText(s)},
                               {QStringLiteral("detail"), streamDetailLine(s)}};
    // QML reads these keys by name, so renaming one here means renaming it there.
    return {
        {QStringLiteral("headline"), streamingHeadline(r.capacity)},
        {QStringLiteral("note"), streamingHeadlineNote(r.capacity, now)},
        {QStringLiteral("facts"), streamingFactsLine(r.capacity)},
        {QStringLiteral("homeUpload"), homeUploadFieldText(r.homeUploadMbps)},
        {QStringLiteral("selftestAllowed"), r.selftestAllowed},
        {QStringLiteral("enabled"), r.enabled},
        {QStringLiteral("maxStreams"), r.maxStreams},
        {QStringLiteral("buffering"), r.bufferingDefault},
        {QStringLiteral("lastLine"), selftestLastLine(r, now)},
        {QStringLiteral("selftestError"), r.selftestError.value_or(QString())},
        {QStringLiteral("budget"), streamingBudgetLine(r)},
        {QStringLiteral("streamsHeading"), r.streams.isEmpty()
                                               ? QStringLiteral("Nobody is streaming right now.")
                                               : QStringLiteral("Streaming now")},
        {QStringLiteral("streams"), streams},
    };
}

QString StreamingAdminViews::loadFailure(QObject* watch) const
{
    // The cast gives null for a null pointer or another type of object, and the text is then
    // empty, as it is for a watch without a failure.
    auto* w = qobject_cast<reg::EntryWatch*>(watch);
    if (!w || !w->failure())
        return {};
    return QStringLiteral("Couldn't load streaming: ") + failureTextForm(w->failure());
}

QString StreamingAdminViews::ownerSubtitle(bool owner) const
{
    return owner ? ownerSelftestSubtitle() : QString::fromUtf8(kOwnerOnly);
}

QString StreamingAdminViews::ownerOnly() const
{
    return QString::fromUtf8(kOwnerOnly);
}

QVariantList StreamingAdminViews::maxStreamChoices() const
{
    // The values are plain integers to match pickMaxStreams(), and 0 stands for home streams only.
    return choices({{0, "Home only"}, {1, "1 stream"}, {2, "2"}, {3, "3"}, {4, "4"}});
}

QVariantList StreamingAdminViews::bufferingChoices() const
{
    // The value strings go to the server unchanged through pickBuffering(); only the labels are
    // free to change.
    return choices({{QStringLiteral("wait20"), "Wait up to 20 s"},
                    {QStringLiteral("wait60"), "Up to 1 min"},
                    {QStringLiteral("continue"), "Keep playing"}});
}

// ---- StreamingAdminState -----------------------------------------------------

void StreamingAdminState::setContext(QObject* context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

void StreamingAdminState::say(const QString& text) const
{
    // The host is looked up for each message, not kept; when none is found the text is dropped.
    if (auto* host = AdminSnackHost::of(m_context))
        host->show(text);
}

void StreamingAdminState::setTesting(bool on)
{
    if (m_testing == on)
        return;
    m_testing = on;
    Q_EMIT testingChanged();
}

void StreamingAdminState::put(Json changes)
{
    // The coroutine is static and gets a QPointer instead of this, so it can finish after the card
    // is destroyed. Nothing awaits it, so runPut() reports its own failures.
    detach(runPut(QPointer<StreamingAdminState>(this), std::move(changes)),
           QStringLiteral("admin"));
}

void StreamingAdminState::setEnabled(bool on)
{
    put(Json{{"enabled", on}});
}

void StreamingAdminState::setSelftestAllowed(bool on)
{
    put(Json{{"selftest_allowed", on}});
}

void StreamingAdminState::pickMaxStreams(int value)
{
    // The card may be destroyed before the timer fires, hence the QPointer check inside the
    // lambda.
    Scheduler::instance().singleShot(0, [self = QPointer<StreamingAdminState>(this), value] {
        if (self)
            self->put(Json{{"max_streams", value}});
    });
}

void StreamingAdminState::pickBuffering(const QString& value)
{
    Scheduler::instance().singleShot(0, [self = QPointer<StreamingAdminState>(this), value] {
        if (self)
            self->put(Json{{"buffering_default", json::str(value)}});
    });
}

void StreamingAdminState::sendHomeUpload(const QString& text)
{
    put(Json{{"home_upload_mbps", homeUploadValue(text)}});
}

QCoro::Task<void> StreamingAdminState::runPut(QPointer<StreamingAdminState> self, Json changes)
{
    auto* r = reg::Registry::current();
    if (!self || !r)
        co_return;
    auto api = r->read(streamingApiProvider);
    try {
        auto putting = api->putAdmin(std::move(changes));
        co_await std::move(putting);
    } catch (...) {
        const QString text = failureTextForm(std::current_exception());
        // The card may have closed during the wait, so self is tested again before use.
        if (self)
            self->say(QStringLiteral("Couldn't save: ") + text);
        co_return;
    }
    // The registry is asked for again because the one from before the wait may no longer be
    // current. self is not needed here: a save that succeeds after the card has closed still
    // refreshes the report.
    if (auto* now = reg::Registry::current())
        now->invalidate(adminStreamingProvider);
}

void StreamingAdminState::selftest()
{
    if (m_testing)
        return;
    // Set before the coroutine starts, so a second press is ignored at once. From here on
    // runSelftest() must clear it on each path where the card still exists, or the button would
    // stay blocked.
    setTesting(true);
    detach(runSelftest(QPointer<StreamingAdminState>(this)), QStringLiteral("admin"));
}

QCoro::Task<void> StreamingAdminState::runSelftest(QPointer<StreamingAdminState> self)
{
    auto* r = reg::Registry::current();
    if (!r) {
        if (self)
            self->setTesting(false);
        co_return;
    }
    auto api = r->read(streamingApiProvider);
    // The failure is kept as text so that success and failure share the same ending, where the
    // testing flag is cleared.
    std::optional<QString> failure;
    try {
        auto testing = api->selftest();
        co_await std::move(testing);
    } catch (...) {
        failure = failureTextForm(std::current_exception());
    }
    // The new figures come from reading the report again, not from the
    // test's own answer.
    if (!failure) {
        if (auto* now = reg::Registry::current())
            now->invalidate(adminStreamingProvider);
    }
    // Tested only after the refresh above, so the new figures are read even if the card is gone.
    if (!self)
        co_return;
    if (failure)
        self->say(QStringLiteral("The speed test didn't finish: ") + *failure);
    self->setTesting(false);
}

} // namespace ombla

#include "moc_streaming_admin_card.cpp"
