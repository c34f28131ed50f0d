/*
 * Runs the Python test server as a child process and talks to it over HTTP on behalf of the tests.
 * The constructor starts it with port 0, reads its output until READY and keeps the ports and TLS
 * details it printed, on which the later calls rely. control() carries each call to the /__test/
 * routes; requests() goes through it, and waitForRequest() polls requests(). These calls block
 * their caller but run an event loop meanwhile, so the test's own Qt objects keep working.
 * Failures are thrown as std::runtime_error.
 */
#include "integration/support/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <stdexcept>

#include <csignal>
#include <sys/prctl.h>

namespace ombla::test {

namespace {

// Applied twice, once to the process start and once to the wait for READY, each with its own full
// minute.
constexpr int kStartTimeoutMs = 60000;
constexpr int kControlTimeoutMs = 10000;

QString serverScript()
{
    const QByteArray root = qgetenv("OMBLA_SOURCE_DIR");
    if (!root.isEmpty())
        return QString::fromLocal8Bit(root) + QStringLiteral("/tests/server/server.py");
    // ctest's discovered tests only get QT_QPA_PLATFORM; the build knows
    // where the tree is.
    return QStringLiteral(OMBLA_TEST_SOURCE_DIR "/tests/server/server.py");
}

QString python()
{
    const QByteArray p = qgetenv("OMBLA_PYTHON");
    return p.isEmpty() ? QStringLiteral("python3") : QString::fromLocal8Bit(p);
}

} // namespace

TestServer::TestServer(QStringList extraArgs) : m_manager(std::make_unique<QNetworkAccessManager>())
{
    // Errors go straight to the test's own stderr; stdout stays apart because it is parsed below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes or is killed takes its server with it.
    m_process.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList args{serverScript(), QStringLiteral("--port"), QStringLiteral("0")};
    args += extraArgs;
    // The death signal set above is tied to the thread that calls start, so construct the server
    // on a thread that outlives it.
    m_process.start(python(), args);
    if (!m_process.waitForStarted(kStartTimeoutMs))
        throw std::runtime_error("the test server did not start");

    QElapsedTimer t;
    t.start();
    QByteArray out;
    // Searches everything read so far, since one read may end in the middle of the word.
    while (!out.contains("READY\n")) {
        if (t.elapsed() > kStartTimeoutMs || m_process.state() != QProcess::Running)
            throw std::runtime_error("the test server did not report READY: " + out.toStdString());
        // The short wait lets the loop notice an exited process or a passed deadline even when no
        // output comes.
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    // Lines may come in any order, and absent ones leave their members as they were. "PORT=8123"
    // gives 8123; an unreadable number gives 0, which the check below rejects for the main port.
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("PORT="))
            m_port = line.mid(5).toInt();
        else if (line.startsWith("TLS_PORT="))
            m_tlsPort = line.mid(9).toInt();
        else if (line.startsWith("TLS_CERT="))
            m_tlsCert = QString::fromUtf8(line.mid(9));
        else if (line.startsWith("TLS_SPKI_SHA256="))
            m_tlsSpki = QString::fromUtf8(line.mid(16));
        else if (line.startsWith("CONTROL_PORT="))
            m_controlPort = line.mid(13).toInt();
        else if (line.startsWith("MDNS_PORT="))
            m_mdnsPort = line.mid(10).toInt();
    }
    if (m_port <= 0)
        throw std::runtime_error("the test server printed no port");
}

TestServer::~TestServer()
{
    // The client side goes first, so no connection of ours is open while the server shuts down.
    m_manager.reset();
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

Json TestServer::control(const QByteArray& method, const QString& path, const Json& body)
{
    // Uses the separate control port when the server printed one, else the main port.
    const QString origin =
        m_controlPort > 0 ? QStringLiteral("http://127.0.0.1:%1").arg(m_controlPort) : baseUrl();
    QNetworkRequest req(QUrl(origin + QStringLiteral("/__test/") + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A null body sends no bytes at all, unlike an empty object, which is sent as {}.
    const QByteArray data = body.is_null() ? QByteArray() : json::dump(body);
    QNetworkReply* reply = m_manager->sendCustomRequest(req, method, data);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(kControlTimeoutMs);
    // A reply that has already finished will not signal again, so entering the loop would sit out
    // the whole timeout.
    if (!reply->isFinished())
        loop.exec();
    // Must be read before abort(), which finishes a running reply and would hide a timeout.
    const bool finished = reply->isFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = finished ? reply->readAll() : QByteArray();
    reply->abort();
    reply->deleteLater();
    if (!finished)
        throw std::runtime_error("control call timed out: " + path.toStdString());
    // A connection that failed has no HTTP status and reads as 0, so it is thrown here too.
    if (status < 200 || status >= 300) {
        throw std::runtime_error("control call failed: " + path.toStdString() + " " +
                                 answer.toStdString());
    }
    // An empty or unparsable answer to a successful call becomes a null Json.
    return json::parse(answer).value_or(Json());
}

Json TestServer::requests(const QString& path)
{
    QString p = QStringLiteral("requests");
    if (!path.isEmpty()) {
        p += QStringLiteral("?path=") +
             QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/*")));
    }
    // On a null answer this lookup yields null, which callers see as empty, the same as no
    // requests.
    return control("GET", p)["items"];
}

// Returns the newest match, which may have been recorded before this call. The record is read
// before the clock, so even a timeout of 0 looks once.
Json TestServer::waitForRequest(const QString& path, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const Json items = requests(path);
        if (!items.empty())
            return items.back();
        if (t.elapsed() > timeoutMs)
            throw std::runtime_error("no request reached " + path.toStdString());
        // Bounded pause between polls of the other process's record.
        QEventLoop loop;
        // Pausing in an event loop lets the code under test send the very request awaited here.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Headers are recorded as a list of name and value pairs, so repeats survive. This returns the
// first match, ignoring case, or null; headerCount() reveals repeats.
Json TestServer::header(const Json& recorded, const QString& name)
{
    for (const Json& h : recorded["headers"]) {
        if (json::qstr(h[0].get<std::string>()).compare(name, Qt::CaseInsensitive) == 0)
            return h[1];
    }
    return Json();
}

int TestServer::headerCount(const Json& recorded, const QString& name)
{
    int n = 0;
    for (const Json& h : recorded["headers"]) {
        if (json::qstr(h[0].get<std::string>()).compare(name, Qt::CaseInsensitive) == 0)
            ++n;
    }
    return n;
}

} // namespace ombla::test
