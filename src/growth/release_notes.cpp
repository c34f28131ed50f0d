/*
 * Loads the release notes bundled with the app and picks the ones to present for the running
 * version. A NotesBundle supplies paths and texts, loadBundledNotes() filters, cleans and sorts
 * them, and whatsNewRelease() looks up a version in the result. Readers go through
 * releaseNotesProvider, which takes its loader from releaseNotesLoaderProvider, so the source can
 * be replaced without touching the parsing.
 */
#include "growth/release_notes.h"

#include "core/semver.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace ombla {

NotesBundle appNotesBundle()
{
    NotesBundle bundle;
    bundle.manifest = []() -> std::optional<QStringList> {
        QStringList paths;
        QDirIterator it(QStringLiteral(":/release-notes"), QDir::Files);
        while (it.hasNext()) {
            it.next();
            // Listed without the ":/" prefix, which loadText puts back; the pattern in
            // loadBundledNotes() expects this form.
            paths << QStringLiteral("release-notes/") + it.fileName();
        }
        paths.sort();
        return paths;
    };
    bundle.loadText = [](const QString& path) -> std::optional<QString> {
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    };
    return bundle;
}

QList<ReleaseNotes> loadBundledNotes(const NotesBundle& bundle)
{
    // Anchored at both ends: "release-notes/1.2.0.md" gives version 1.2.0, while "1.2.md" and
    // "1.2.0-beta.md" in the same folder are passed over.
    static const QRegularExpression kNotesPath(
        QStringLiteral("^release-notes/(\\d+\\.\\d+\\.\\d+)\\.md$"));
    QList<ReleaseNotes> out;
    std::optional<QStringList> paths;
    try {
        paths = bundle.manifest();
    } catch (...) {
        paths.reset();
    }
    if (!paths)
        return out;
    for (const QString& path : *paths) {
        const auto match = kNotesPath.match(path);
        if (!match.hasMatch())
            continue;
        std::optional<QString> text;
        try {
            text = bundle.loadText(path);
        } catch (...) {
            text.reset();
        }
        if (!text)
            continue;
        out.push_back(ReleaseNotes{match.captured(1), stripFrontMatter(*text)});
    }
    // Ordered by compareVersions() because text order would put 1.9.0 above 1.10.0. The sort is
    // stable, so versions that compare equal keep their manifest order.
    std::stable_sort(out.begin(), out.end(), [](const ReleaseNotes& a, const ReleaseNotes& b) {
        return compareVersions(a.version, b.version) > 0;
    });
    return out;
}

QString stripFrontMatter(const QString& text)
{
    QString t = text;
    // Done first, since the searches below look for bare "\n" and would miss the markers in a file
    // with Windows line ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.startsWith(QStringLiteral("---\n"))) {
        // In "---\ntitle: x\n---\nBody" the closing marker is found at 12, its line ends at 16,
        // and the text from 17 on, "Body", remains. When nothing follows the closing line, the
        // result is empty.
        const qsizetype close = t.indexOf(QStringLiteral("\n---"), 4);
        if (close >= 0) {
            const qsizetype lineEnd = t.indexOf(QLatin1Char('\n'), close + 4);
            t = lineEnd < 0 ? QString() : t.mid(lineEnd + 1);
        }
    }
    return t.trimmed();
}

QString notesVersion(const QString& appVersion)
{
    const QString core =
        appVersion.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0).trimmed();
    const QStringList parts = core.split(QLatin1Char('.'));
    if (parts.size() <= 3)
        return core;
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

QString shownVersion(const QString& appVersion)
{
    return appVersion.section(QLatin1Char('+'), 0, 0).trimmed();
}

models::AppRelease releaseFromNotes(const ReleaseNotes& notes, const QString& version)
{
    models::AppRelease r;
    r.id = 0;
    r.platform = QStringLiteral("windows");
    r.version = version;
    r.channel = QStringLiteral("stable");
    r.notes = notes.body;
    return r;
}

std::optional<models::AppRelease>
whatsNewRelease(const QString& appVersion, const QList<ReleaseNotes>& notes,
                const std::optional<models::AppRelease>& justUpdated)
{
    if (justUpdated && !justUpdated->notes.trimmed().isEmpty())
        return justUpdated;
    const QString version = notesVersion(appVersion);
    const auto it = std::find_if(notes.begin(), notes.end(),
                                 [&](const ReleaseNotes& n) { return n.version == version; });
    // Found by one form of the version and labelled with another: "1.2.0-beta+7" finds the 1.2.0
    // notes but is presented as "1.2.0-beta".
    if (it != notes.end() && !it->body.isEmpty())
        return releaseFromNotes(*it, shownVersion(appVersion));
    return std::nullopt;
}

QCoro::Task<QList<ReleaseNotes>> loadReleaseNotes(reg::Ref ref)
{
    const NotesLoader loader = ref.read(releaseNotesLoaderProvider);
    co_return loader();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<NotesLoader>
    releaseNotesLoaderProvider("releaseNotesLoaderProvider", [](reg::Ref&) -> NotesLoader {
        // Hands out a function rather than a list, so no resource is read until loadReleaseNotes()
        // calls it.
        return [] { return loadBundledNotes(appNotesBundle()); };
    });

const reg::AsyncProvider<QList<ReleaseNotes>> releaseNotesProvider("releaseNotesProvider",
                                                                   loadReleaseNotes);

} // namespace ombla

#include "moc_release_notes.cpp"
