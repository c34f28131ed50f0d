#pragma once

#include "api/models/update_models.h"
#include "registry/registry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ombla {

// The notes of one app version as bundled with the app.
struct ReleaseNotes
{
    Q_GADGET
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString body MEMBER body)
public:
    // Three dot-separated numbers, as in the asset's name.
    QString version;
    // Markdown without its front matter, trimmed.
    QString body;

    bool operator==(const ReleaseNotes&) const = default;
};

// Where bundled notes come from: the list of asset paths in bundle order
// (none when it cannot be read) and the text of one asset (none when it
// cannot be loaded).
struct NotesBundle
{
    std::function<std::optional<QStringList>()> manifest;
    std::function<std::optional<QString>(const QString& path)> loadText;
};

// The app's own resources: every file under ":/release-notes", named as
// "release-notes/<file>".
NotesBundle appNotesBundle();

// Every asset named exactly "release-notes/<n>.<n>.<n>.md", newest version
// first. Never fails: an unreadable manifest gives no notes, an unreadable
// file is left out.
QList<ReleaseNotes> loadBundledNotes(const NotesBundle& bundle);

// The text without an opening block between "---" lines, trimmed. An
// opening block that is never closed leaves the text whole.
QString stripFrontMatter(const QString& text);

// The version whose notes belong to an app version such as "1.2.0-beta+7":
// build and pre-release parts dropped, at most three parts kept.
QString notesVersion(const QString& appVersion);
// The version written on a release made from the app's own notes: only the
// build part dropped.
QString shownVersion(const QString& appVersion);

// The release to present as new for the running version: the one just
// installed when it carries notes, else one made from the bundled notes of
// this version when they are not empty, else none.
std::optional<models::AppRelease>
whatsNewRelease(const QString& appVersion, const QList<ReleaseNotes>& notes,
                const std::optional<models::AppRelease>& justUpdated);
models::AppRelease releaseFromNotes(const ReleaseNotes& notes, const QString& version);

using NotesLoader = std::function<QList<ReleaseNotes>()>;

// The source of the notes; replacing it replaces every reader's notes.
extern const reg::ValueProvider<NotesLoader> releaseNotesLoaderProvider;

// Loaded once; the list then stays the same for the life of the app.
QCoro::Task<QList<ReleaseNotes>> loadReleaseNotes(reg::Ref ref);
extern const reg::AsyncProvider<QList<ReleaseNotes>> releaseNotesProvider;

} // namespace ombla
