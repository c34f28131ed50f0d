/*
 * checkServerRules creates a session on the test server and drives it and a SimSession through the
 * same list of steps. User actions travel as HTTP posts through callAs, while the resulting record
 * is read back after each step through the test server's own control call. The two sides share
 * neither user ids nor a clock, so users are matched by role and timed starts by their distance
 * from each side's own present. Comparison ends at the first step that differs, because every
 * later state builds on it.
 */
#pragma once

// One scripted sequence of session actions sent to the test server and to
// the simulated session: the same states must come out, with the timed
// starts the same distance ahead.

#include "integration/support/test_server.h"
#include "sim_world.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace ombla::bench {

// Makes the asynchronous post synchronous by running a nested event loop until the reply has
// finished, so each step is answered before the next is sent.
inline Json callAs(QNetworkAccessManager& net, const QString& base, const char* token,
                   const QString& path, const Json& body)
{
    QNetworkRequest req(QUrl(base + path));
    req.setRawHeader("Authorization", QByteArray("Bearer ") + token);
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("X-Ombla-App", "1.4.0; linux");
    QNetworkReply* reply = net.post(req, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
    // throw.
    const Json out = Json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    return out;
}

// Empty when both agree; otherwise the first difference.
inline QString checkServerRules()
{
    test::TestServer server;
    QNetworkAccessManager net;
    const Json made = server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"participants",
              Json::array({Json{{"user", "sam"}, {"ready", true}, {"has_file", true}}})}});
    const QString id = QString::fromStdString(made.at("id").get<std::string>());
    const qint64 olive = made.at("host").at("id").get<qint64>();

    SimSession sim;
    // This clock stands still, so a simulated start is exactly 3000 or 1500 ms ahead and a pause
    // exactly 0.
    qint64 simNow = 1'000'000;
    sim.clock = [&simNow]() { return simNow; };
    sim.hostId = 1;
    // Both sides must count on from the same number, since seq is compared for equality after each
    // step.
    sim.seq = made.at("seq").get<qint64>();

    struct Step
    {
        const char* who;
        const char* action; // "ready" or a control action
        double position;
    };
    // Order matters: olive's late "buffered" reaches a session that sam's has already restarted,
    // so the simulation raises seq but keeps sam as the last actor.
    const Step steps[] = {
        {"olive", "ready", 0},   {"olive", "seek", 30},    {"sam", "pause", 31.5},
        {"olive", "play", 31.5}, {"sam", "stall", 33},     {"sam", "buffered", 0},
        {"olive", "seek", 40},   {"olive", "pause", 41},   {"olive", "seek", 20},
        {"sam", "buffered", 0},  {"olive", "buffered", 0}, {"sam", "play", 22},
    };
    for (const Step& st : steps) {
        const bool isOlive = QByteArray(st.who) == "olive";
        const char* token = isOlive ? "tok-olive" : "tok-sam";
        const QString verb = QString::fromLatin1(st.action);
        Json real;
        // Sam was created ready, so olive's ready completes the group and corresponds to
        // sim.start().
        if (verb == u"ready") {
            real = callAs(net, server.baseUrl(), token,
                          QStringLiteral("/api/together/") + id + QStringLiteral("/ready"),
                          Json{{"ready", true}, {"has_file", true}});
            sim.start();
        } else {
            real = callAs(net, server.baseUrl(), token,
                          QStringLiteral("/api/together/") + id + QStringLiteral("/control"),
                          Json{{"action", st.action}, {"position_s", st.position}});
            sim.control(verb, st.position, isOlive ? 1 : 2);
        }
        const Json truth = server.control("GET", QStringLiteral("together/") + id);
        // Both values come from one answer, so the distance needs no shared clock; for a 1500 ms
        // start, 1200 to 1500 is accepted.
        const qint64 realAhead =
            truth.at("at_ms").get<qint64>() - truth.at("clock_ms").get<qint64>();
        const qint64 simAhead = sim.atMs - simNow;
        const std::string la = truth.at("last_action").is_object()
                                   ? truth.at("last_action").at("action").get<std::string>()
                                   : std::string();
        const bool lastByOlive = truth.at("last_action").is_object() &&
                                 truth.at("last_action").at("user").at("id").get<qint64>() == olive;
        QString diff;
        if (truth.at("status").get<std::string>() != sim.status.toStdString())
            diff = QStringLiteral("status");
        else if (truth.at("playing").get<bool>() != sim.playing)
            diff = QStringLiteral("playing");
        else if (std::abs(truth.at("position_s").get<double>() - sim.positionS) > 1e-9)
            diff = QStringLiteral("position_s");
        else if (truth.at("seq").get<qint64>() != sim.seq)
            diff = QStringLiteral("seq");
        else if (la != sim.lastAction.toStdString() || lastByOlive != (sim.lastBy == 1))
            diff = QStringLiteral("last_action");
        // The real server's clock moved on while it answered.
        else if (realAhead > simAhead || realAhead < simAhead - 300)
            diff = QStringLiteral("at_ms %1 ahead instead of %2").arg(realAhead).arg(simAhead);
        if (!diff.isEmpty())
            return QStringLiteral("after %1 %2: %3").arg(QString::fromLatin1(st.who), verb, diff);
        (void)real;
    }
    return {};
}

} // namespace ombla::bench
