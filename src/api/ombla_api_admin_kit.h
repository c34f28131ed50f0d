#pragma once

// What the administration families add to the common request kit
// (ombla_api_ops.h): admin paths, upload forms and the raw-bytes call.
// Internal to src/api/ombla_api_admin_*.cpp.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"
#include "api/upload_types.h"

#include <QStringList>

namespace ombla::admin {

using http::Request;
using ops::bare;
using ops::get;
using ops::ids;
using ops::nothing;
using ops::text;
using ops::withBody;

// "/api/admin/" + the segments joined with "/". Ids go in as decimals;
// text ids are percent-encoded so a "/" or "?" in one cannot reach
// another route.
struct Path
{
    QString text = QStringLiteral("/api/admin");
    Path& operator/(const char* segment)
    {
        text += QLatin1Char('/') + QLatin1String(segment);
        return *this;
    }
    Path& operator/(qint64 id)
    {
        text += QLatin1Char('/') + QString::number(id);
        return *this;
    }
    Path& operator/(const QString& id)
    {
        text += QLatin1Char('/') + ops::seg(id);
        return *this;
    }
    operator QString() const { return text; }
};
inline Path path()
{
    return {};
}

inline Json texts(const QStringList& values)
{
    Json out = Json::array();
    for (const QString& v : values)
        out.push_back(json::str(v));
    return out;
}

// One file part: named after the path's last segment, typed by `typeOf`.
// The client opens every file before the first byte goes out, so a file
// that cannot be read fails the call with nothing sent.
inline http::FormPart filePart(const QString& field, const QString& path,
                               QString (*typeOf)(const QString&))
{
    return http::FormPart::file(field, path, upload::fileName(path), typeOf(path));
}

inline Request form(const Path& p, std::vector<http::FormPart> parts)
{
    auto r = ops::bare("POST", p);
    r.multipart = true;
    r.form = std::move(parts);
    return r;
}

// The answer body as raw bytes, with failures mapped as the frame maps
// them. An answer without a body gives an empty array.
QCoro::Task<QByteArray> callBytes(std::shared_ptr<http::HttpClient> client, Request request);

} // namespace ombla::admin
