/*
 * Opens file dialogs and lists picture folders behind a set of replaceable functions, then adapts
 * their results for QML. A picker method takes the current AdminFiles from the registry, starts
 * the matching function and wraps its task in one that yields a QVariant. By default the
 * single-file pickers run through pickOne and the others through adminFileDialog, which turns a
 * failed dialog into an empty list. Folder listing reports failure by exception instead, and
 * listedAsVariant turns that into an undefined value for the page.
 */
#include "ui/admin/admin_files.h"

#include "core/app_log.h"
#include "ui/admin/admin_qml_values.h"
#include "ui/downloads/import_picker.h"
#include "ui/downloads/import_sheet_rules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ombla {

// Entries must stay lower case: picturesInFolder lowers a file's extension before looking it up
// here, and filesFilter adds the upper-case spelling itself.
const QStringList kPictureExtensions{QStringLiteral("png"), QStringLiteral("jpg"),
                                     QStringLiteral("jpeg"), QStringLiteral("webp"),
                                     QStringLiteral("gif")};
const QStringList kSoundExtensions{QStringLiteral("mp3"), QStringLiteral("ogg"),
                                   QStringLiteral("oga"), QStringLiteral("opus"),
                                   QStringLiteral("wav"), QStringLiteral("m4a")};
const QStringList kSubtitleExtensions{QStringLiteral("srt"), QStringLiteral("vtt"),
                                      QStringLiteral("ass"), QStringLiteral("ssa")};

namespace {

// The dialog's one filter, "Pictures (*.png *.PNG ...)": Qt Quick's own
// dialog reads only the patterns inside brackets, and matches them case by
// case, so the upper-case spelling is listed too.
QString filesFilter(const QString& label, const QStringList& extensions)
{
    QStringList globs;
    for (const QString& e : extensions)
        globs << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return label + QStringLiteral(" (") + globs.join(u' ') + u')';
}

// The platform's file dialog (no heading of its own, existing files only);
// a dialog that cannot be shown answers as a cancelled one.
QCoro::Task<QStringList> adminFileDialog(QString filter, bool many)
{
    // Declared ahead of the try block so that it is still in reach, and still empty, after a
    // failure.
    QList<QUrl> urls;
    try {
        urls = co_await openSystemDialog(
            QStringLiteral("qrc:/Ombla/AdminFileDialog.qml"),
            {{QStringLiteral("many"), many}, {QStringLiteral("filter"), filter}});
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("admin"), QStringLiteral("the file dialog failed"),
                      Json{{"error", e.what()}});
    }
    co_return localPathsOf(urls);
}

QCoro::Task<std::optional<QString>> pickOne(QString filter)
{
    const QStringList paths = co_await adminFileDialog(std::move(filter), false);
    co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
}

// Wrapping the plain function in a coroutine stores its exception in the task, so it surfaces
// where the task is awaited. The listing itself runs without suspending, on the calling thread.
QCoro::Task<QStringList> listPictures(QString folder)
{
    co_return picturesInFolder(folder);
}

AdminFiles currentAdminFiles()
{
    auto* r = adminqml::registry();
    return r ? r->read(adminFilesProvider) : systemAdminFiles();
}

QCoro::Task<QVariant> oneAsVariant(QCoro::Task<std::optional<QString>> pick)
{
    const std::optional<QString> path = co_await std::move(pick);
    co_return path ? QVariant(*path) : QVariant();
}

QCoro::Task<QVariant> manyAsVariant(QCoro::Task<QStringList> pick)
{
    co_return QVariant(co_await std::move(pick));
}

// Both parameters are taken by value so that the coroutine owns them while suspended. An undefined
// result marks a failed listing, which the page can tell from the empty list of a folder without
// pictures.
QCoro::Task<QVariant> listedAsVariant(AdminFiles files, QString folder)
{
    try {
        co_return QVariant(co_await files.imagesIn(folder));
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("admin"), QStringLiteral("a folder could not be listed"),
                      Json{{"error", e.what()}});
    }
    co_return QVariant();
}

} // namespace

AdminFiles systemAdminFiles()
{
    AdminFiles files;
    files.pickImage = []() {
        return pickOne(filesFilter(QStringLiteral("Pictures"), kPictureExtensions));
    };
    files.pickSubtitle = []() {
        return pickOne(filesFilter(QStringLiteral("Subtitles"), kSubtitleExtensions));
    };
    files.pickImages = []() {
        return adminFileDialog(filesFilter(QStringLiteral("Pictures"), kPictureExtensions), true);
    };
    files.pickSounds = []() {
        return adminFileDialog(filesFilter(QStringLiteral("Sounds"), kSoundExtensions), true);
    };
    files.imagesIn = listPictures;
    return files;
}

QStringList picturesInFolder(const QString& folder)
{
    namespace fs = std::filesystem;
    const QDir dir(folder);
    std::error_code ec;
    fs::directory_iterator it(dir.filesystemPath(), ec);
    if (ec)
        throw std::system_error(ec, "listing " + folder.toStdString());
    QStringList out;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        // symlink_status looks at the entry itself, so a link to a picture
        // is not taken for the picture.
        std::error_code kindError;
        // The separate error code keeps a single unreadable entry from ending the listing: that
        // entry is skipped and ec stays untouched.
        if (!fs::is_regular_file(it->symlink_status(kindError)) || kindError)
            continue;
        const QString path = dir.filePath(QFileInfo(it->path()).fileName());
        // Only the text after the last dot counts, even when that dot
        // belongs to a folder of the path.
        if (kPictureExtensions.contains(path.split(u'.').last().toLower()))
            out << path;
    }
    // A step that fails may end the loop through its condition as well as through the break, so
    // the error is looked at once more; a partial list is thus not returned as complete.
    if (ec)
        throw std::system_error(ec, "listing " + folder.toStdString());
    // Directory order is unspecified, so sorting is what makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

QCoro::QmlTask AdminFilePicker::pickImage()
{
    return oneAsVariant(currentAdminFiles().pickImage());
}

QCoro::QmlTask AdminFilePicker::pickSubtitle()
{
    return oneAsVariant(currentAdminFiles().pickSubtitle());
}

QCoro::QmlTask AdminFilePicker::pickImages()
{
    return manyAsVariant(currentAdminFiles().pickImages());
}

QCoro::QmlTask AdminFilePicker::pickSounds()
{
    return manyAsVariant(currentAdminFiles().pickSounds());
}

QCoro::QmlTask AdminFilePicker::imagesIn(const QString& folder)
{
    // The functions are handed over uncalled, so that a throw from starting the listing also lands
    // inside the try block of listedAsVariant.
    return listedAsVariant(currentAdminFiles(), folder);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<AdminFiles> adminFilesProvider("adminFilesProvider", [](reg::Ref&) {
    return systemAdminFiles();
});

} // namespace ombla

#include "moc_admin_files.cpp"
