// Every API operation against the test server: what it sends (method,
// path, query, body with its keys in order, or no body at all) and what it
// makes of a fixture answer.

#include "integration/api/operation_table.h"
#include "integration/api/server_client_kit.h"

#include <gtest/gtest.h>

namespace ombla::test::ops {
namespace {

const std::vector<Row>& allRows()
{
    static const std::vector<Row> all = [] {
        std::vector<Row> out;
        for (const auto* part : {&catalogRows(), &watchRows(), &togetherRows(), &peopleRows()})
            out.insert(out.end(), part->begin(), part->end());
        return out;
    }();
    return all;
}

// The result, or the failure as its kind, code and status (and what the
// kind carries), so failures sit in the same column as results.
QCoro::Task<Json> outcome(QCoro::Task<Json> task)
{
    try {
        Json v = co_await std::move(task);
        co_return v;
    } catch (const RequestConflict& e) {
        co_return Json{{"conflict", e.code().toStdString()},
                       {"status", e.status().value_or(0)},
                       {"request", e.request() ? Json(e.request()->id) : Json(nullptr)},
                       {"title_id", e.titleId() ? Json(*e.titleId()) : Json(nullptr)}};
    } catch (const ControlVoted& e) {
        co_return Json{{"voted", e.code().toStdString()},
                       {"status", e.status().value_or(0)},
                       {"message", e.message().toStdString()},
                       {"vote", e.vote().id.toStdString()}};
    } catch (const ApiException& e) {
        co_return Json{{"error", e.code().toStdString()}, {"status", e.status().value_or(0)}};
    }
}

Json queryOf(const Json& recorded)
{
    Json out = Json::object();
    for (const auto& pair : recorded["query_items"])
        out[pair[0].get<std::string>()] = pair[1];
    return out;
}

void checkRow(TestServer& server, const Row& row)
{
    server.reset();
    const Json sent = row.sent.is_array() ? row.sent : Json::array({row.sent});
    Json rules = Json::array();
    if (row.answers.is_null()) {
        for (const auto& s : sent)
            rules.push_back(
                Json{{"path", s["path"]}, {"method", s["method"]}, {"body", {{"ok", true}}}});
    } else {
        rules = row.answers.is_array() ? row.answers : Json::array({row.answers});
    }
    server.next(Json{{"rules", rules}});

    ServerClientKit kit(server);
    const Json result = run(outcome(row.call(*kit.api)));
    EXPECT_EQ(json::dump(result).toStdString(), json::dump(row.result).toStdString());

    const Json recorded = server.requests(QStringLiteral("/api/*"));
    ASSERT_EQ(recorded.size(), sent.size()) << json::dump(recorded).toStdString();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        const Json& got = recorded[i];
        const Json& want = sent[i];
        EXPECT_EQ(got["method"], want["method"]);
        EXPECT_EQ(got["path"], want["path"]);
        EXPECT_EQ(json::dump(queryOf(got)).toStdString(), json::dump(want["query"]).toStdString());
        if (want.contains("body")) {
            EXPECT_EQ(json::dump(json::member(got, "json")).toStdString(),
                      json::dump(want["body"]).toStdString());
        } else {
            EXPECT_EQ(got["body_size"], 0) << "a body was sent";
        }
    }
}

// One server for the whole table; each row starts from a fresh world.
TEST(OperationTable, EveryOperation)
{
    TestServer server;
    for (const Row& row : allRows()) {
        SCOPED_TRACE(row.name);
        checkRow(server, row);
    }
}

} // namespace
} // namespace ombla::test::ops
