#pragma once

// The table of API operations: for each one the call, the answer the test
// server gives, the request the server must have recorded and the result.
// Results are shown as JSON (a model as the few fields that tell which
// object its reader was given), failures as their kind, code and status.

#include "api/ombla_api.h"

#include <QList>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla::test::ops {

struct Row
{
    const char* name;
    std::function<QCoro::Task<Json>(OmblaApi&)> call;
    // The requests the server must see, in order: req(...) or an array of them.
    Json sent;
    // The server's answers, in order; null gives each request {"ok": true}.
    Json answers;
    Json result;
};

// One expected request. A missing body means none was sent at all.
inline Json req(const char* method, const char* path, Json query = Json::object(),
                std::optional<Json> body = std::nullopt)
{
    Json r{{"method", method}, {"path", path}, {"query", query.is_null() ? Json::object() : query}};
    if (body)
        r["body"] = *body;
    return r;
}

// One answer of the server for a path.
inline Json answer(const char* path, Json body, int status = 200)
{
    return Json{{"path", path}, {"status", status}, {"body", std::move(body)}};
}

inline Json show(const Json& v)
{
    return v;
}
inline Json show(qint64 v)
{
    return v;
}
inline Json show(const models::TogetherSession& s)
{
    return Json{{"session", s.id.toStdString()}, {"title_id", s.titleId}};
}
inline Json show(const models::ControlVote& v)
{
    return Json{{"vote", v.id.toStdString()}, {"action", v.action.toStdString()}};
}
inline Json show(const models::SessionRequest& r)
{
    return Json{{"session_request", r.id.toStdString()}, {"kind", r.kind.toStdString()}};
}
inline Json show(const models::MovieDate& d)
{
    return Json{{"date", d.id}};
}
inline Json show(const models::WatchState& w)
{
    return Json{{"media_file_id", w.mediaFileId}, {"position_s", w.positionS}};
}
inline Json show(const models::MediaRequest& r)
{
    return Json{{"request", r.id}, {"status", r.statusWire().toStdString()}};
}
inline Json show(const models::RatingsView& r)
{
    return Json{{"revealed", r.revealed}, {"others", r.others.size()}};
}
inline Json show(const models::TmdbDetail& t)
{
    return Json{{"tmdb", t.tmdbId}, {"seasons", t.seasons.size()}};
}
inline Json show(const models::TmdbResult& t)
{
    return Json{{"tmdb", t.tmdbId}};
}
inline Json show(const models::SubtitleSearchResult& s)
{
    return Json{{"provider", s.providerId.toStdString()}};
}
inline Json show(const models::Subtitle& s)
{
    return Json{{"subtitle", s.id}, {"language", s.language.toStdString()}};
}
template <typename T> Json show(const std::optional<T>& v)
{
    return v ? show(*v) : Json(nullptr);
}
template <typename T> Json show(const QList<T>& list)
{
    Json out = Json::array();
    for (const auto& v : list)
        out.push_back(show(v));
    return out;
}

template <typename T> QCoro::Task<Json> shown(QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return show(value);
}
inline QCoro::Task<Json> shown(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Json("done");
}

// The parts of the table, one per family file.
const std::vector<Row>& catalogRows();
const std::vector<Row>& watchRows();
const std::vector<Row>& togetherRows();
const std::vector<Row>& peopleRows();

} // namespace ombla::test::ops
