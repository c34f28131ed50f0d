/*
 * Bridges QML and the settings rules in both directions. The views unpack a QVariant into
 * AdminSettings, falling back to defaults before the first read, and hand it to the rule
 * functions; the report's preview and history come from registry entries instead. The actions
 * build a patch, and putTask either answers false at once or runs putAdminSettings, which writes
 * and then invalidates the settings entry so that the page follows the server. Neither class keeps
 * state of its own.
 */
#include "ui/admin/admin_settings_views.h"

#include "account/api_entries.h"
#include "admin/admin_entries.h"
#include "registry/entry_watch.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_settings_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSValue>
#include <QPointer>

namespace ombla {

namespace {

// Paired by position with models::kAdminFeatureNames, so a change to that order must be made here
// as well. The assertion below catches a differing count, not a swapped pair.
const char* const kFeatureLabels[] = {
    "Games (predictions, guess the year)", "Badges",      "Weekly streaks", "Seasonal home rows",
    "Cinema seats in Watch Together",      "Predictions", "Guess the year", "Avatar packs",
    "Soundboard in Watch Together",
};
static_assert(std::size(kFeatureLabels) == models::kAdminFeatureNames.size());

// The exact type is checked first because value() on another type would return a default
// AdminSettings, which a caller could not tell from settings really read. An undefined value from
// QML gives none.
std::optional<models::AdminSettings> settingsOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<models::AdminSettings>())
        return std::nullopt;
    return value.value<models::AdminSettings>();
}

// The parameters are taken by value so that the coroutine's frame owns them; references could
// dangle once the call is suspended.
QCoro::Task<void> putCall(std::shared_ptr<OmblaApi> api, Json changes)
{
    auto putting = api->adminPutSettings(std::move(changes));
    co_await std::move(putting);
}

// Wraps the bool in a QVariant, so a real write and nothingWritten give QML the same kind of
// answer.
QCoro::Task<QVariant> settingsWrite(QCoro::Task<bool> task)
{
    const bool ok = co_await std::move(task);
    co_return QVariant(ok);
}

QCoro::Task<QVariant> nothingWritten()
{
    co_return QVariant(false);
}

// The common end of the save actions: an empty optional becomes a finished task answering false,
// with no request and no message. A caller that wants to explain a refusal has to do so itself, as
// saveWindow does.
QCoro::QmlTask putTask(QObject* context, std::optional<Json> changes, QString done = {})
{
    if (!changes)
        return nothingWritten();
    return settingsWrite(putAdminSettings(context, std::move(*changes), std::move(done)));
}

QString saved()
{
    return QStringLiteral("Saved");
}

} // namespace

QCoro::Task<bool> putAdminSettings(QObject* context, Json changes, QString done)
{
    auto* r = reg::Registry::current();
    auto api = r ? r->read(apiProvider) : nullptr;
    // Without a registry or an API object there is nothing to write to, so the answer is false
    // before runAdmin is reached.
    if (!api)
        co_return false;
    // The lambda holds its own copies of the API pointer and the changes, and passes copies on to
    // putCall, so it stays usable however often it is run.
    auto running = runAdmin(
        context, [api, changes]() { return putCall(api, changes); }, std::move(done));
    // The registry is looked up again after this wait instead of reusing r, which was fetched
    // before the suspension and may no longer be current.
    const bool ok = co_await std::move(running);
    // The page is drawn from the server's answer to a fresh read, never from
    // what was sent.
    if (ok && reg::Registry::current())
        reg::Registry::current()->invalidate(adminSettingsProvider);
    co_return ok;
}

// ---- AdminSettingsViews ------------------------------------------------------

QVariantList AdminSettingsViews::features(const QVariant& settings) const
{
    const auto s = settingsOf(settings).value_or(models::AdminSettings{});
    QVariantList out;
    for (std::size_t i = 0; i < models::kAdminFeatureNames.size(); ++i) {
        // The length is passed along because a name given as pointer and size need not end in a
        // null character.
        const QString name = QString::fromLatin1(models::kAdminFeatureNames[i].data(),
                                                 qsizetype(models::kAdminFeatureNames[i].size()));
        // A name the settings do not mention counts as on, so a switch is off only when its value
        // is explicitly false.
        out << QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("label"), QString::fromUtf8(kFeatureLabels[i])},
                           {QStringLiteral("on"), s.features.value(name, true)}};
    }
    return out;
}

int AdminSettingsViews::shownNumber(double value) const
{
    return int(settingsShownNumber(value));
}

QVariantMap AdminSettingsViews::windowFields(const QVariant& settings) const
{
    const WindowFields f = windowFieldsOf(settingsOf(settings).value_or(models::AdminSettings{}));
    return {{QStringLiteral("start"), f.start}, {QStringLiteral("end"), f.end}};
}

QString AdminSettingsViews::clip(const QString& text, int max) const
{
    return clipToCharacters(text, max);
}

QString AdminSettingsViews::accessRequestsSubtitle(bool owner) const
{
    return ombla::accessRequestsSubtitle(owner);
}

QString AdminSettingsViews::ownerOnly() const
{
    return QString::fromUtf8(kOwnerOnly);
}

QString AdminSettingsViews::demoAbsent() const
{
    return QString::fromUtf8(kDemoAbsent);
}

bool AdminSettingsViews::hasCapability(const QVariant& caps, const QString& name) const
{
    // The entry's set reaches the view as it was stored, or as the list the
    // engine made of it on the way back.
    QVariant v = caps;
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.metaType() == QMetaType::fromType<QSet<QString>>())
        return v.value<QSet<QString>>().contains(name);
    // A value that is neither a set nor convertible to a list, such as undefined, gives an empty
    // list and so false.
    return v.toStringList().contains(name);
}

QString AdminSettingsViews::usageExplanation() const
{
    return QString::fromUtf8(kUsageExplanation);
}

bool AdminSettingsViews::usagePromptShown(bool owner, const QVariant& settings) const
{
    return ombla::usagePromptShown(owner, settingsOf(settings));
}

QString AdminSettingsViews::usageSwitchSubtitle(bool owner, const QVariant& settings) const
{
    const auto s = settingsOf(settings).value_or(models::AdminSettings{});
    return ombla::usageSwitchSubtitle(owner, s.usageStatsAvailable);
}

bool AdminSettingsViews::usageSwitchOn(const QVariant& settings) const
{
    return ombla::usageSwitchOn(settingsOf(settings).value_or(models::AdminSettings{}));
}

bool AdminSettingsViews::usageSwitchEnabled(bool owner, const QVariant& settings) const
{
    return ombla::usageSwitchEnabled(owner, settingsOf(settings).value_or(models::AdminSettings{}));
}

// The argument is ignored and the report is taken from its entry. A QVariantMap sorts its keys, so
// a report passed through one would lose the order the server sent.
QString AdminSettingsViews::usagePreviewText(const QVariant&) const
{
    auto* r = reg::Registry::current();
    if (!r)
        return {};
    const auto preview = r->read(adminMetricsPreviewProvider);
    if (!preview.value)
        return {};
    return ombla::usagePreviewText(*preview.value);
}

QVariantList AdminSettingsViews::usageSends(const QVariant&) const
{
    auto* r = reg::Registry::current();
    if (!r)
        return {};
    QVariantList out;
    // value_or yields a list of its own, which the loop keeps alive, so the result of read need
    // not outlast this line. No history yet gives an empty list.
    for (const auto& send :
         r->read(adminMetricsHistoryProvider).value.value_or(QList<models::UsageStatsSend>{}))
        out << QVariantMap{{QStringLiteral("ok"), send.status == u"sent"},
                           {QStringLiteral("text"), usageSendLine(send)}};
    return out;
}

QString AdminSettingsViews::usagePreviewFailure(QObject* watch) const
{
    auto* w = qobject_cast<reg::EntryWatch*>(watch);
    // The cast gives null for a null or unrelated object. The failure is tested as well because
    // failureTextForm must not be given an empty exception pointer.
    if (!w || !w->failure())
        return {};
    return QStringLiteral("Couldn't load the report: ") + failureTextForm(w->failure());
}

// ---- AdminSettingsActions ----------------------------------------------------

QCoro::QmlTask AdminSettingsActions::put(QObject* context, const QVariant& changes,
                                         const QString& done)
{
    // Anything but an object with at least one key is turned away here, so an undefined or empty
    // value from QML never becomes a request.
    const Json j = json::fromVariant(changes);
    if (!j.is_object() || j.empty())
        return nothingWritten();
    return putTask(context, j, done);
}

QCoro::QmlTask AdminSettingsActions::saveNumber(QObject* context, const QString& key,
                                                const QString& text)
{
    return putTask(context, numberRowPatch(key, text), saved());
}

QCoro::QmlTask AdminSettingsActions::saveText(QObject* context, const QString& key,
                                              const QString& text)
{
    // Unlike the number and key rows, this one has no refused input: blank text is sent as null.
    return putTask(context, textRowPatch(key, text), saved());
}

QCoro::QmlTask AdminSettingsActions::saveFeature(QObject* context, const QString& name, bool on)
{
    return putTask(context, featurePatch(name, on));
}

QCoro::QmlTask AdminSettingsActions::saveDirectory(QObject* context, bool on)
{
    return putTask(context, directoryPatch(on), saved());
}

QCoro::QmlTask AdminSettingsActions::switchWindow(QObject* context, bool on, const QString& start,
                                                  const QString& end)
{
    // No done text is given, so a successful flip stays silent; switching off ignores both times.
    return putTask(context, windowSwitchPatch(on, start, end));
}

QCoro::QmlTask AdminSettingsActions::saveWindow(QObject* context, const QString& start,
                                                const QString& end)
{
    const auto changes = windowSavePatch(start, end);
    // putTask would refuse silently, so the message is shown here first. The host may be missing,
    // in which case the answer is still false.
    if (!changes) {
        if (auto* host = AdminSnackHost::of(context))
            host->show(QString::fromUtf8(kWindowTimeRefused));
        return nothingWritten();
    }
    return putTask(context, changes, saved());
}

QCoro::QmlTask AdminSettingsActions::saveKey(QObject* context, const QString& key,
                                             const QString& label, const QString& text)
{
    // The key names the JSON field and the label appears only in the message. That message is
    // built even for blank text, but putTask then drops it.
    return putTask(context, keyRowPatch(key, text), keySavedText(label));
}

QCoro::QmlTask AdminSettingsActions::shareUsageStats(QObject* context)
{
    return putTask(context, Json{{"share_usage_stats", true}},
                   QStringLiteral("Thanks! Usage stats are on."));
}

QCoro::QmlTask AdminSettingsActions::dismissUsagePrompt(QObject* context)
{
    return putTask(context, Json{{"usage_stats_prompt_dismissed", true}});
}

void AdminSettingsActions::copy(const QString& text) const
{
    // QGuiApplication can return no clipboard, and the copy is then skipped.
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace ombla

#include "moc_admin_settings_views.cpp"
