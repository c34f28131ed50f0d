#pragma once

// A second test server standing for a picture host at a full address, and
// what its requests carried: pictures there must be fetched without the
// sign-in of the app's own server.

#include "integration/support/test_server.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace ombla::test {

struct PictureHost
{
    // Starts the host: its base address.
    QString start()
    {
        server = std::make_unique<TestServer>();
        return server->baseUrl();
    }
    void stop() { server.reset(); }
    // For each request to path, how many authorization headers it carried.
    QVariantList authorizations(const QString& path) const
    {
        QVariantList out;
        if (!server)
            return out;
        for (const Json& r : server->requests(path))
            out.append(TestServer::headerCount(r, QStringLiteral("authorization")));
        return out;
    }

    std::unique_ptr<TestServer> server;
};

} // namespace ombla::test
