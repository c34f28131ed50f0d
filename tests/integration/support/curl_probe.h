#pragma once

// curl as a peer of the app's own HTTP servers: one request, with the
// event loop running meanwhile so the app can answer it; the status, the
// last head's headers and the body.

#include "support/wait_until.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace ombla::test {

struct CurlAnswer
{
    int status = 0;
    // curl's own exit code: 18 for a body cut short.
    int exitCode = -1;
    // Names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool has(const QByteArray& name) const { return headers.contains(name.toLower()); }
};

// `prefix` runs curl through another program (ip netns exec ...); `extra`
// are curl options ("-I" for HEAD, "-X" "POST", "-H" "range: bytes=0-9").
inline CurlAnswer curl(const QString& url, const QStringList& extra = {},
                       const QStringList& prefix = {}, int timeoutMs = 20000)
{
    QTemporaryDir dir;
    const QString body = dir.filePath(QStringLiteral("body"));
    const QString head = dir.filePath(QStringLiteral("head"));
    QStringList args = prefix;
    args << QStringLiteral("curl") << QStringLiteral("-sS") << QStringLiteral("-g")
         << QStringLiteral("--max-time") << QStringLiteral("15") << QStringLiteral("-o") << body
         << QStringLiteral("-D") << head << QStringLiteral("-w") << QStringLiteral("%{http_code}")
         << extra << url;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const QString program = args.takeFirst();
    p.start(program, args);
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        ombla::test::waitForEvents(10);
        p.waitForFinished(5);
    }
    CurlAnswer out;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(1000);
        return out;
    }
    out.exitCode = p.exitCode();
    out.status = p.readAllStandardOutput().trimmed().toInt();
    QFile h(head);
    if (h.open(QIODevice::ReadOnly)) {
        // The last head only (after a 100 Continue or the like).
        for (const QByteArray& line : h.readAll().split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.startsWith("HTTP/")) {
                out.headers.clear();
                continue;
            }
            const qsizetype colon = l.indexOf(':');
            if (colon > 0)
                out.headers.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
        }
    }
    QFile b(body);
    if (b.open(QIODevice::ReadOnly))
        out.body = b.readAll();
    return out;
}

} // namespace ombla::test
