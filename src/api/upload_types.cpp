/*
 * Derives the name and MIME type for an upload from its path text alone, without opening the file.
 * The type lookups form a chain: pack items try the sound formats, then fall to the picture rules,
 * which fall to the MIME table and at last to a generic binary type.
 */
#include "api/upload_types.h"

#include <QMimeDatabase>

#include <algorithm>

namespace ombla::upload {

namespace {

const QString kOctetStream = QStringLiteral("application/octet-stream");

} // namespace

QString fileName(const QString& path)
{
    // A missing separator gives -1, so the larger index is the last one of either kind:
    // "a\b/c.png" cuts at 3 and leaves "c.png".
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString extensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

QString tableType(const QString& path)
{
    // The folders are cut off first, so a dot in one does not count: "a.b/c" becomes "c", which
    // has no extension.
    const QString ext = extensionOf(fileName(path));
    if (ext.isEmpty())
        return kOctetStream;
    // Looked up by the extension alone: a whole-name pattern of the table
    // ("README*", "Makefile") must not type a file whose extension it
    // does not know.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("upload.") + ext,
                                                           QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : kOctetStream;
}

QString imageType(const QString& path)
{
    const QString ext = extensionOf(path);
    if (ext == u"jpg" || ext == u"jpeg")
        return QStringLiteral("image/jpeg");
    // The extension is already lower-cased, so "X.PNG" gives image/png.
    if (ext == u"png" || ext == u"webp" || ext == u"gif")
        return QStringLiteral("image/") + ext;
    return tableType(path);
}

QString packFileType(const QString& path)
{
    const QString ext = extensionOf(path);
    if (ext == u"mp3")
        return QStringLiteral("audio/mpeg");
    if (ext == u"ogg" || ext == u"oga")
        return QStringLiteral("audio/ogg");
    if (ext == u"opus")
        return QStringLiteral("audio/opus");
    if (ext == u"wav")
        return QStringLiteral("audio/wav");
    if (ext == u"m4a" || ext == u"aac")
        return QStringLiteral("audio/mp4");
    return imageType(path);
}

} // namespace ombla::upload
