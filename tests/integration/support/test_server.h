#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace ombla::test {

// The Python test server (tests/server/server.py) as a child process on a
// free loopback port, with its /__test/ control surface. Every wait here is
// bounded; a server that does not come up fails the test instead of hanging.
class TestServer
{
public:
    explicit TestServer(QStringList extraArgs = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return m_port; }
    // With "--tls-port 0": the secure listener's port and its certificate
    // file (0 and empty otherwise).
    int tlsPort() const { return m_tlsPort; }
    QString tlsCertPath() const { return m_tlsCert; }
    // openssl's pin of that certificate (base64 SHA-256 of its SPKI).
    QString tlsSpki() const { return m_tlsSpki; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // With "--role box": the control surface's own plain port (0 otherwise;
    // control calls then go to port()) and the box's mDNS responder.
    int controlPort() const { return m_controlPort; }
    int mdnsPort() const { return m_mdnsPort; }

    // One call of the control surface: GET/POST/DELETE /__test/<path>.
    Json control(const QByteArray& method, const QString& path, const Json& body = Json());
    void reset() { control("POST", QStringLiteral("reset")); }
    // Sets the next answer(s) of a route (a rule, see tests/server/README.md).
    void next(const Json& rule) { control("POST", QStringLiteral("next"), rule); }
    // The recorded requests, optionally of one path ("/api/x" or a prefix "/api/*").
    Json requests(const QString& path = {});
    // Polls the record until a request of that path shows up; its entry.
    Json waitForRequest(const QString& path, int timeoutMs = 10000);

    // The first value of a header in a recorded request, or null when it
    // was not sent; names compare case-insensitively.
    static Json header(const Json& recorded, const QString& name);
    // How many times a header was sent in a recorded request.
    static int headerCount(const Json& recorded, const QString& name);

private:
    QProcess m_process;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    int m_port = 0;
    int m_tlsPort = 0;
    QString m_tlsCert;
    QString m_tlsSpki;
    int m_controlPort = 0;
    int m_mdnsPort = 0;
};

} // namespace ombla::test
