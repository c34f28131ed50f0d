#include "core/prefs_store.h"

#include "core/app_writers.h"

#include "core/app_log.h"
#include "core/json_file.h"
#include "core/scheduler.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

namespace ombla {

namespace {

const QString kPrefsStoreLog = QStringLiteral("prefs");

bool _hasDeviceId(const Json& value)
{
    const auto uid = json::toString(json::member(value, "device_uid"));
    return uid && !uid->isEmpty();
}

} // namespace

QString randomDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

PrefsStore::PrefsStore(QString path, std::function<QString()> newDeviceId)
    : m_path(std::move(path)), m_newDeviceId(std::move(newDeviceId))
{}

AppPrefs PrefsStore::load() const
{
    const std::optional<Json> value = JsonFile::readSync(m_path);
    if (value && value->is_object()) {
        AppPrefs prefs = AppPrefs::fromJson(*value, m_newDeviceId);
        if (!_hasDeviceId(*value))
            save(prefs);
        return prefs;
    }
    keepBrokenAside();
    AppPrefs prefs = AppPrefs::fromJson(Json::object(), m_newDeviceId);
    save(prefs);
    return prefs;
}

// Neither the file nor its temporary gave a preferences object. Whatever
// is there (a torn write, a disk error, a hand edit) is moved out of the
// way before the defaults replace it, so settings and the device identity
// can still be recovered by hand.
void PrefsStore::keepBrokenAside() const
{
    const QString tmp = m_path + QStringLiteral(".tmp");
    const QString broken = QFile::exists(m_path) ? m_path : (QFile::exists(tmp) ? tmp : QString());
    if (broken.isEmpty())
        return; // a first start: nothing to keep
    const QString stamp = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC)
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_path + QStringLiteral(".broken-") + stamp;
    QString aside = base;
    for (int n = 2; QFile::exists(aside) && n < 100; ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(broken, aside)) {
        appLog().warn(kPrefsStoreLog, QStringLiteral("unreadable preferences kept aside"),
                      {{"file", json::str(aside)}});
    } else {
        appLog().warn(kPrefsStoreLog, QStringLiteral("unreadable preferences could not be kept aside"),
                      {{"file", json::str(broken)}});
    }
}

void PrefsStore::save(const AppPrefs& prefs) const
{
    // The app's data is being removed: a save now would bring it back.
    if (appWriters::stopped())
        return;
    try {
        JsonFile::writeSync(m_path, prefs.toJson(), true);
    } catch (const std::exception& e) {
        appLog().warn(kPrefsStoreLog, QStringLiteral("saving preferences failed"),
                      {{"error", std::string(e.what())}});
    } catch (...) {
        appLog().warn(kPrefsStoreLog, QStringLiteral("saving preferences failed"));
    }
}

} // namespace ombla
