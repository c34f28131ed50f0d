/*
 * Turns a finished watch-together session into an offer to share it. FinishedNight::of() reduces
 * the session to what a share picture needs, FinishedNightNotifier publishes that as the current
 * offer, and FinishedNightViews hands it to QML as a plain map. The poster travels separately: the
 * map holds only its path, and loadSharePoster() turns that path into picture data on request.
 */
#include "growth/finished_night.h"

#include "core/app_log.h"
#include "growth/growth_state.h"
#include "growth/invite_words.h"
#include "state/art_prefetch_entry.h"

#include <QMimeDatabase>

#include <cmath>

namespace ombla {

FinishedNight FinishedNight::of(std::optional<double> runtimeS, const QStringList& names,
                                const std::optional<QString>& poster, const QString& titleName,
                                const QDateTime& date, std::optional<qint64> year)
{
    FinishedNight night;
    for (const QString& name : names)
        night.share.people << firstName(name);
    night.share.title = titleName;
    // Rounded to whole seconds, so 5399.6 becomes 5400. Zero, negative and NaN values all fail the
    // comparison and leave the length unset.
    if (runtimeS && *runtimeS > 0)
        night.share.runtime = std::chrono::seconds(std::llround(*runtimeS));
    if (year)
        night.share.year = static_cast<int>(*year);
    // The time of day is dropped; the day is the one in the time zone that `date` carries.
    night.share.date = date.date();
    if (poster && poster->startsWith(QLatin1String("/art/")))
        night.poster = poster;
    return night;
}

void FinishedNightNotifier::wrapped(FinishedNight night)
{
    // m_registry is null until build() has run; the night is then offered without being counted.
    if (m_registry)
        m_registry->holder(growthProvider).sessionFinished();
    setState(std::move(night));
}

QVariantMap FinishedNightViews::night(const QVariant& value) const
{
    // Callers may pass whatever the provider holds: a value that is not a night gives the empty
    // map.
    if (!value.canConvert<FinishedNight>())
        return {};
    const FinishedNight n = value.value<FinishedNight>();
    QVariantList people;
    for (const QString& p : n.share.people)
        people << p;
    return {
        {QStringLiteral("headline"), n.share.headline() + QStringLiteral(" · ") + n.share.title},
        {QStringLiteral("title"), n.share.title},
        {QStringLiteral("people"), people},
        {QStringLiteral("lengthSeconds"),
         n.share.runtime ? QVariant::fromValue<qint64>(n.share.runtime->count()) : QVariant()},
        {QStringLiteral("year"), n.share.year ? QVariant(*n.share.year) : QVariant()},
        {QStringLiteral("date"), n.share.date},
        {QStringLiteral("poster"), n.poster.value_or(QString())}};
}

// The path is taken by value because it is used again, for the log, after the coroutine has been
// suspended.
QCoro::Task<QString> loadSharePoster(QString path)
{
    if (path.isEmpty())
        co_return QString();
    auto* r = reg::Registry::current();
    // The artwork cache is the views'; it reaches this layer through the
    // prefetch entry, filled at start-up.
    std::shared_ptr<ArtPrefetcher> art = r ? r->read(artPrefetchProvider) : nullptr;
    if (!art)
        co_return QString();
    const std::optional<QByteArray> bytes = co_await art->bytes(path, 500);
    // No picture and an empty picture are treated alike: logged, then answered with the empty
    // text.
    if (!bytes || bytes->isEmpty()) {
        appLog().info(QStringLiteral("share"), QStringLiteral("poster not loaded"),
                      {{"path", path.toStdString()}});
        co_return QString();
    }
    // The type comes from the bytes, not from the path's ending; JPEG data gives
    // "data:image/jpeg;base64,...".
    const QString type = QMimeDatabase().mimeTypeForData(*bytes).name();
    co_return QStringLiteral("data:") + type + QStringLiteral(";base64,") +
        QString::fromLatin1(bytes->toBase64());
}

QCoro::QmlTask FinishedNightViews::posterSource(const QString& path) const
{
    return loadSharePoster(path);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<FinishedNightNotifier> finishedNightProvider("finishedNightProvider");

} // namespace ombla
