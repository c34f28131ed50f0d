#pragma once

// The one way the admin pages pick files on this computer: one picture,
// several pictures, several sound clips, one subtitle file, or the
// pictures inside a folder. Pages read `adminFilesProvider` and call its
// members; tests put their own `AdminFiles` in place of the entry (keep
// the default members they do not need: `systemAdminFiles()`).
//
//   const AdminFiles files = registry->read(adminFilesProvider);
//   const std::optional<QString> path = co_await files.pickImage();
//   const QStringList clips = co_await files.pickSounds();
//   const QStringList pictures = co_await files.imagesIn(folder); // may throw
//
// From QML: `AdminFilePicker.pickImage().then(function(path) {...})`
// (undefined when nothing was picked), the same for the other members.
// Nothing here asks the server.

#include "registry/registry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// The extensions each picker accepts, lower case and without the dot.
extern const QStringList kPictureExtensions;  // png, jpg, jpeg, webp, gif
extern const QStringList kSoundExtensions;    // mp3, ogg, oga, opus, wav, m4a
extern const QStringList kSubtitleExtensions; // srt, vtt, ass, ssa

struct AdminFiles
{
    // A file dialog for one existing file of the list: its local path, or
    // none when cancelled or when the chosen item is not a local file.
    std::function<QCoro::Task<std::optional<QString>>()> pickImage;
    std::function<QCoro::Task<std::optional<QString>>()> pickSubtitle;
    // A file dialog for several files: their local paths in the dialog's
    // order, items that are not local files left out; empty when cancelled.
    std::function<QCoro::Task<QStringList>()> pickImages;
    std::function<QCoro::Task<QStringList>()> pickSounds;
    // The pictures directly inside `folder` (see picturesInFolder). Fails
    // with std::system_error when the folder cannot be listed.
    std::function<QCoro::Task<QStringList>(QString folder)> imagesIn;
};

// The platform's file dialogs and the real folder listing. A dialog that
// cannot be shown (no window) counts as cancelled, and is logged.
AdminFiles systemAdminFiles();

// The entries directly inside `folder` (not recursive, links not followed)
// that are plain files whose path's text after the last "." is, in lower
// case, a picture extension; as full paths in plain text order (upper case
// before lower case). Throws std::system_error when the listing fails, at
// the start or part way.
QStringList picturesInFolder(const QString& folder);

// A constant `AdminFiles`, by default `systemAdminFiles()`.
extern const reg::ValueProvider<AdminFiles> adminFilesProvider;

// The entry's members for QML, read from the current registry at each call.
class AdminFilePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A path, or undefined.
    Q_INVOKABLE QCoro::QmlTask pickImage();
    Q_INVOKABLE QCoro::QmlTask pickSubtitle();
    // A list of paths, empty when cancelled.
    Q_INVOKABLE QCoro::QmlTask pickImages();
    Q_INVOKABLE QCoro::QmlTask pickSounds();
    // A list of paths, or undefined when the folder could not be listed.
    Q_INVOKABLE QCoro::QmlTask imagesIn(const QString& folder);
};

} // namespace ombla
