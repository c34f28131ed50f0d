/*
 * Pure conversions from a Request and the client's options to a QUrl, a header list and a
 * QHttpMultiPart, with no state kept between calls. buildUrl and buildForm throw an HttpError that
 * carries the request when the address is unusable or a file will not open. Header names are
 * compared without regard to case throughout: requestHeaders merges through mergedHeaders, then
 * asks hasHeader before it adds an encoding of its own.
 */
#include "api/http_exchange.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

// How a Request becomes what goes on the wire: its address, headers and
// multipart body.

namespace ombla::http::detail {

namespace {

// A quoted-string parameter of a Content-Disposition: a file name with a
// quote or a line break could otherwise end the parameter or the header
// and inject headers of its own.
QByteArray quotedParam(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Going byte by byte cannot split a character, since in UTF-8 these four values never
        // occur inside a longer sequence. A name of a"b followed by a line break and c comes out
        // as "a\"bc", outer quotes included.
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return '"' + out + '"';
}

} // namespace

QHttpMultiPart* buildForm(const Request& request)
{
    // Held by unique_ptr until the end, so the throw below also destroys the form and the files
    // already opened as its children.
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& p : request.form) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=" + quotedParam(p.name);
        if (p.isFile()) {
            const QString fileName =
                p.fileName.isEmpty() ? QFileInfo(p.filePath).fileName() : p.fileName;
            disposition += "; filename=" + quotedParam(fileName);
            part.setRawHeader("Content-Type", p.contentType.isEmpty()
                                                  ? QByteArrayLiteral("application/octet-stream")
                                                  : p.contentType.toUtf8());
        }
        part.setRawHeader("Content-Disposition", disposition);
        // A path wins over bytes held in memory, and a part that is no file sends its value as
        // UTF-8.
        if (!p.filePath.isEmpty()) {
            // The part only points at its device and does not own it. As a child of the form, the
            // file stays open for as long as the form can be streamed, and goes away with it.
            auto* file = new QFile(p.filePath, form.get());
            if (!file->open(QIODevice::ReadOnly)) {
                throw HttpError(
                    FailureKind::Unknown,
                    QStringLiteral("Couldn't read %1: %2").arg(p.filePath, file->errorString()),
                    request);
            }
            part.setBodyDevice(file);
        } else if (p.isFile()) {
            part.setBody(p.bytes);
        } else {
            part.setBody(p.value.toUtf8());
        }
        form->append(part);
    }
    // From here the caller owns the form and its open files.
    return form.release();
}

QUrl buildUrl(const Request& request, const QString& clientBase)
{
    const QString base = request.baseUrl.isEmpty() ? clientBase : request.baseUrl;
    QUrl url = QUrl::fromEncoded(joinUrl(base, request.path).toUtf8(), QUrl::TolerantMode);
    // QUrl counts a relative address as valid, so the scheme and host are checked on their own.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        throw HttpError(FailureKind::Unknown,
                        QStringLiteral("No valid address for %1").arg(request.path), request);
    }
    if (!request.query.isEmpty()) {
        // A query already in the path is kept and the request's is added after it: a=1 in the path
        // and b=2 from the request give a=1&b=2.
        QByteArray q = url.query(QUrl::FullyEncoded).toUtf8();
        if (!q.isEmpty())
            q += '&';
        q += encodeQuery(request.query);
        // The text is percent-encoded by now, and strict mode takes it so, without trying to
        // repair percent signs.
        url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    }
    return url;
}

Headers mergedHeaders(const Headers& defaults, const Headers& own)
{
    Headers out;
    // Replaces the value in place, so the entry keeps its position and its first spelling: a
    // default "Accept" overridden by "accept" still goes out as "Accept". Repeats within one list
    // collapse the same way, the last value winning.
    auto put = [&out](const QByteArray& name, const QByteArray& value) {
        for (auto& [n, v] : out) {
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                v = value;
                return;
            }
        }
        out.append({name, value});
    };
    for (const auto& [n, v] : defaults)
        put(n, v);
    for (const auto& [n, v] : own)
        put(n, v);
    return out;
}

Headers requestHeaders(const HttpClientOptions& options, const Request& request)
{
    Headers headers = mergedHeaders(options.defaultHeaders, request.headers);
    if (request.range) {
        const auto& [first, last] = *request.range;
        // First 100 and last 199 give bytes=100-199; with no last it is bytes=100-, which asks for
        // everything from there on.
        QByteArray value = "bytes=" + QByteArray::number(first) + '-';
        if (last)
            value += QByteArray::number(*last);
        headers.append({QByteArray("range"), value});
        // A compressed answer would count its ranges in compressed bytes.
        if (!hasHeader(headers, "accept-encoding"))
            headers.append({QByteArray("accept-encoding"), QByteArray("identity")});
    }
    return headers;
}

bool hasHeader(const Headers& headers, const QByteArray& name)
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace ombla::http::detail
