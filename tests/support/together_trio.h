#pragma once

// Olive, Ada and Sam as three app-side clients of one test server, for the
// games at the end of a film: each client's channel is open before a case
// begins, and a film session of all three can be made and waited for.

#include "support/together_pair.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ombla::test {

class TogetherTrio : public ::testing::Test
{
protected:
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    std::vector<std::unique_ptr<TogetherClient>> clients;
    TogetherClient* olive = nullptr;
    TogetherClient* ada = nullptr;
    TogetherClient* sam = nullptr;

    // Called for each client as soon as its channel is open, so what it
    // reads there listens to the live channel from the first event on.
    virtual void prepare(TogetherClient&) {}

    void SetUp() override
    {
        for (const char* name : {"olive", "ada", "sam"}) {
            clients.push_back(std::make_unique<TogetherClient>(*server, QString::fromLatin1(name),
                                                               0, 0, QString()));
            ASSERT_TRUE(clients.back()->open()) << name;
            prepare(*clients.back());
        }
        olive = clients[0].get();
        ada = clients[1].get();
        sam = clients[2].get();
    }
    void TearDown() override { clients.clear(); }

    // A film session of all three (Olive hosting) at `status`, once `seen`
    // holds for every client.
    QString startTrioSession(const char* status,
                             const std::function<bool(TogetherClient&, const QString&)>& seen)
    {
        const Json s = server->control(
            "POST", QStringLiteral("together/session"),
            Json{{"host", "olive"},
                 {"status", status},
                 {"participants", Json::array({{{"user", "ada"}}, {{"user", "sam"}}})}});
        const QString id = QString::fromStdString(s.at("id").get<std::string>());
        const bool all = pollUntil(
            [&]() {
                for (auto& c : clients)
                    if (!seen(*c, id))
                        return false;
                return true;
            },
            10000);
        EXPECT_TRUE(all) << "every client in the session";
        return id;
    }
};

} // namespace ombla::test
