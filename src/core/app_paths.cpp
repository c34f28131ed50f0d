/*
 * Builds the full path of each file and folder the app keeps, by joining fixed names to one of two
 * bases. Installation-wide files hang off m_root, while the per-account ones go through
 * accountBase(), which picks the account folder when forAccount() set one. Nothing here touches
 * the disk, so a returned path may not exist yet.
 */
#include "core/app_paths.h"

#include <QDir>

namespace ombla {

namespace {

// Account keys are made by our own code ("u" and a number), but a key read
// back from a file must still never reach outside the profiles folder, so
// anything that is not a plain name segment is replaced.
QString _safeSegment(const QString& key)
{
    // Characters are replaced one for one, so "a/b:c" becomes "a_b_c". The dot names are checked
    // afterwards because they contain no bad character yet would still climb out of or alias the
    // folder: ".." becomes "__".
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        const bool bad = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                         c.category() == QChar::Other_Control;
        out.append(bad ? QLatin1Char('_') : c);
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.fill(QLatin1Char('_'));
    return out.left(120);
}

} // namespace

QString joinPath(const QString& base, const QString& name)
{
    // An empty base gives the bare name, not a path from the file system root. A trailing "/"
    // counts as a separator on every platform because Qt uses it in its own paths.
    if (base.isEmpty())
        return name;
    const QChar sep = QDir::separator();
    if (base.endsWith(sep) || base.endsWith(QLatin1Char('/')))
        return base + name;
    return base + sep + name;
}

AppPaths::AppPaths(QString root) : m_root(std::move(root)) {}

AppPaths AppPaths::forAccount(const std::optional<QString>& key) const
{
    // Starts from the bare root, so calling this on an account's paths switches accounts and never
    // nests one profile inside another. An empty key counts as no key.
    AppPaths out(m_root);
    if (key && !key->isEmpty())
        out.m_accountDir =
            joinPath(joinPath(m_root, QStringLiteral("profiles")), _safeSegment(*key));
    return out;
}

QString AppPaths::accountBase() const
{
    return m_accountDir.value_or(m_root);
}

QString AppPaths::prefsFile() const
{
    return joinPath(m_root, QStringLiteral("prefs.json"));
}
QString AppPaths::profilesFile() const
{
    return joinPath(m_root, QStringLiteral("profiles.json"));
}
QString AppPaths::tvPrefsFile() const
{
    return joinPath(m_root, QStringLiteral("tv.json"));
}
QString AppPaths::autoQueueFile() const
{
    return joinPath(m_root, QStringLiteral("auto-queue.json"));
}
QString AppPaths::downloadsStateDir() const
{
    return joinPath(m_root, QStringLiteral("downloads"));
}
QString AppPaths::updatesDir() const
{
    return joinPath(m_root, QStringLiteral("updates"));
}
QString AppPaths::artCacheDir() const
{
    return joinPath(m_root, QStringLiteral("art-cache"));
}

QString AppPaths::eventsFile() const
{
    return joinPath(accountBase(), QStringLiteral("events-outbox.json"));
}
QString AppPaths::watchStateFile() const
{
    return joinPath(accountBase(), QStringLiteral("watch-state.json"));
}
QString AppPaths::requestsSeenFile() const
{
    return joinPath(accountBase(), QStringLiteral("requests-seen.json"));
}
QString AppPaths::catalogCacheDir() const
{
    return joinPath(accountBase(), QStringLiteral("catalog-cache"));
}

} // namespace ombla
