// The log page's filter cleaned into a query: absent and empty entries
// go, everything else keeps its place and its printed value.

#include "api/ombla_api.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

struct Case
{
    const char* name;
    Json filter;
    http::QueryItems query;
};

TEST(LogQuery, CleansTheFilterInOrder)
{
    const Case cases[] = {
        {"empty text and no components send neither key; a numeric mark stays",
         {{"level", "warn"}, {"component", nullptr}, {"q", ""}, {"before", 1234}, {"limit", 200}},
         {{"level", "warn"}, {"before", "1234"}, {"limit", "200"}}},
        {"values keep the filter's order, not the alphabet's",
         {{"since", "2024-02-07"}, {"after", 9}, {"component", "api,scan"}},
         {{"since", "2024-02-07"}, {"after", "9"}, {"component", "api,scan"}}},
        {"white space is the page's to trim, so it is sent", {{"q", " "}}, {{"q", " "}}},
        {"zero and false are values, not absence",
         {{"after", 0}, {"live", false}},
         {{"after", "0"}, {"live", "false"}}},
        {"a filter that is not an object sends nothing", Json::array({"level"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HttpOmblaApi::_logQuery(c.filter), c.query);
    }
}

} // namespace
} // namespace ombla
