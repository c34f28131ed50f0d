#pragma once

// What an uploaded file is called and typed as in a multipart form. Paths
// may come from either platform, so both "/" and "\" separate folders.

#include <QString>

namespace ombla::upload {

// The last segment of the path split at every "/" and "\"; a path without
// separators is the name itself.
QString fileName(const QString& path);

// The text after the last "." of the whole path, lower-cased; empty when
// the path holds no ".".
QString extensionOf(const QString& path);

// The standard MIME table's type for the file name's extension, or
// application/octet-stream when there is no extension or no entry.
QString tableType(const QString& path);

// Pictures: jpg and jpeg give image/jpeg; png, webp and gif their image/
// types; anything else goes to the table.
QString imageType(const QString& path);

// Pack items: the common sound formats by fixed rule (m4a and aac both as
// audio/mp4), everything else as a picture.
QString packFileType(const QString& path);

} // namespace ombla::upload
