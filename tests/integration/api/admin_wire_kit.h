#pragma once

// A table kit for the administration operations: each row calls one
// operation against the test server and states the one request the server
// must have recorded (method, path, query pairs in order, the JSON body
// byte for byte or no body at all, the multipart parts) and, where it
// matters, what the call gave back.

#include "api/ombla_api.h"
#include "integration/api/server_client_kit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ombla::test::admin {

// Local files for uploads, made on demand in a folder of their own.
class Files
{
public:
    // The path of a file of that name holding `bytes`; names may hold a
    // "\" (a Windows path seen from here is one long file name).
    QString make(const QString& name, const QByteArray& bytes = "bytes of a file") const
    {
        const QString sub = name.section(QLatin1Char('/'), 0, -2);
        if (!sub.isEmpty())
            QDir(m_dir.path()).mkpath(sub);
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot make " + path.toStdString());
        return path;
    }
    QString missing() const { return m_dir.filePath(QStringLiteral("not-here.png")); }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// What one call returned, as JSON so that every row compares alike: the
// answer object, null for operations without a result, a count, a text,
// raw bytes as {"size", "base64"}, a media request as {"id", "status", "admin_note"}.
inline QCoro::Task<Json> asJson(QCoro::Task<Json> task)
{
    Json v = co_await std::move(task);
    co_return v;
}
inline QCoro::Task<Json> asJson(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Json(nullptr);
}
inline QCoro::Task<Json> asJson(QCoro::Task<qint64> task)
{
    qint64 v = co_await std::move(task);
    co_return Json(v);
}
inline QCoro::Task<Json> asJson(QCoro::Task<QString> task)
{
    QString v = co_await std::move(task);
    co_return Json(json::str(v));
}
inline QCoro::Task<Json> asJson(QCoro::Task<QByteArray> task)
{
    QByteArray v = co_await std::move(task);
    co_return Json{{"size", v.size()}, {"base64", v.toBase64().toStdString()}};
}
inline QCoro::Task<Json> asJson(QCoro::Task<models::MediaRequest> task)
{
    models::MediaRequest r = co_await std::move(task);
    co_return Json{{"id", r.id},
                   {"status", json::str(r.statusWire())},
                   {"admin_note", json::str(r.adminNote)}};
}

// The body a row expects: JSON (compared as text, so key order counts),
// none at all, or a multipart form.
struct Body
{
    enum Kind { None, JsonText, Form } kind = None;
    Json value; // the JSON, or the form's parts: [{name, filename, content_type, value}], keys
                // optional
};
inline Body noBody()
{
    return {};
}
inline Body jsonBody(Json value)
{
    return {Body::JsonText, std::move(value)};
}
inline Body form(Json parts)
{
    return {Body::Form, std::move(parts)};
}

struct Expect
{
    const char* method;
    QString path;
    std::vector<std::pair<std::string, std::string>> query = {}; // in order
    Body body;
};

struct Row
{
    const char* name;
    std::function<QCoro::Task<Json>(HttpOmblaApi&, const Files&)> call;
    Expect expect;
    // What the answer must hold, when a row cares.
    std::function<void(const Json& result)> result = {};
    // A canned answer for the call (a rule of the test server), when the
    // row is about reading an answer the seeded world does not give.
    Json answer = nullptr;
};

// Every row of every administration family, in table order.
std::vector<Row> peopleRows();
std::vector<Row> libraryRows();
std::vector<Row> settingsRows();
std::vector<Row> packRows();

// Compares one recorded request with a row's expectation.
inline void expectRecorded(const Json& rec, const Expect& e)
{
    EXPECT_EQ(rec["method"], e.method);
    EXPECT_EQ(rec["path"], json::str(e.path));
    Json query = Json::array();
    for (const auto& [key, value] : e.query)
        query.push_back(Json::array({key, value}));
    EXPECT_EQ(rec["query_items"].dump(), query.dump());
    const int status = rec["status"].get<int>();
    EXPECT_TRUE(status >= 200 && status < 300) << "the server answered " << status;
    switch (e.body.kind) {
    case Body::None:
        EXPECT_EQ(rec["body_size"], 0) << rec["body_b64"];
        break;
    case Body::JsonText:
        ASSERT_TRUE(rec.contains("json")) << "no JSON body";
        EXPECT_EQ(rec["json"].dump(), e.body.value.dump());
        break;
    case Body::Form: {
        ASSERT_TRUE(rec.contains("multipart")) << "no multipart body";
        const Json& parts = rec["multipart"];
        ASSERT_EQ(parts.size(), e.body.value.size()) << parts.dump();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            for (const auto& [key, value] : e.body.value[i].items())
                EXPECT_EQ(parts[i][key], value) << "part " << i << " " << key;
        }
        break;
    }
    }
}

} // namespace ombla::test::admin
