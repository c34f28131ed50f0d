#pragma once

// The pieces every operation family of HttpOmblaApi is built from: paths
// from fixed segments and ids, requests with and without a body, and the
// readers that turn an answer into the operation's result. Internal to
// src/api/ombla_api_*.cpp.

#include "api/models/model_reading.h"
#include "api/ombla_api.h"

namespace ombla::ops {

// A path segment: an id in decimal, or a text percent-encoded so that it
// stays one segment whatever it holds.
inline QString seg(qint64 id)
{
    return QString::number(id);
}
inline QString seg(const QString& text)
{
    return http::pathSegment(text);
}

inline http::Request get(QString path, http::QueryItems query = {})
{
    auto r = http::Request::get(std::move(path));
    r.query = std::move(query);
    return r;
}

// A request with a JSON body (an empty object is sent as "{}").
inline http::Request withBody(QByteArray method, QString path, Json body,
                              http::QueryItems query = {})
{
    auto r = http::Request::withJson(std::move(method), std::move(path), std::move(body));
    r.query = std::move(query);
    return r;
}

// A request with no body at all.
inline http::Request bare(QByteArray method, QString path, http::QueryItems query = {})
{
    auto r = http::Request::get(std::move(path));
    r.method = std::move(method);
    r.query = std::move(query);
    return r;
}

inline void add(http::QueryItems& query, const char* key, const QString& value)
{
    query.append({QString::fromLatin1(key), value});
}
inline void add(http::QueryItems& query, const char* key, qint64 value)
{
    query.append({QString::fromLatin1(key), QString::number(value)});
}

// UTC, ISO 8601 with milliseconds and "Z", whatever zone the time is in.
inline Json utc(const QDateTime& t)
{
    return models::writing::utcIsoText(t).toStdString();
}

inline Json ids(const QList<qint64>& list)
{
    return models::writing::value(list);
}

inline Json text(const QString& s)
{
    return s.toStdString();
}

// Readers.
template <typename T> T model(const Json& body)
{
    return T::fromJson(HttpOmblaApi::_json(body));
}
template <typename T> QList<T> listOf(const Json& body)
{
    QList<T> out;
    for (const auto& item : HttpOmblaApi::_items(body))
        out.push_back(T::fromJson(item));
    return out;
}
inline void nothing(const Json&) {}

// One request through the frame, with one of the readers above.
inline QCoro::Task<Json> callJson(const std::shared_ptr<http::HttpClient>& client, http::Request r)
{
    return HttpOmblaApi::_call<Json>(client, std::move(r), HttpOmblaApi::_json);
}
template <typename T>
QCoro::Task<T> callModel(const std::shared_ptr<http::HttpClient>& client, http::Request r)
{
    return HttpOmblaApi::_call<T>(client, std::move(r), model<T>);
}
template <typename T>
QCoro::Task<QList<T>> callList(const std::shared_ptr<http::HttpClient>& client, http::Request r)
{
    return HttpOmblaApi::_call<QList<T>>(client, std::move(r), listOf<T>);
}
inline QCoro::Task<void> callVoid(const std::shared_ptr<http::HttpClient>& client, http::Request r)
{
    return HttpOmblaApi::_call<void>(client, std::move(r), nothing);
}

} // namespace ombla::ops
