/*
 * Runs a sign-in page against a scripted app: tests set the members of World, build a page, act on
 * it and advance a virtual clock, then read back the page, the prefs and the call log. The seams
 * read those members at the time of each call, so answers and delays can be changed between two
 * actions. Small coroutines turn a scripted value or exception into the task the page awaits. A
 * World must outlive its pages, since the seams capture it by pointer.
 */
#pragma once

// A world for the sign-in page's later steps on the virtual clock: every
// seam scripted and every call logged.
#include "api/api_exception.h"
#include "support/qt_print.h"
#include "core/scheduler.h"
#include "ui/signin/sign_in_page.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>

namespace ombla::signin_test {

const QString kWrong = QStringLiteral("Something went wrong. Please try again.");

inline ApiException err(std::optional<int> status, const char* code, const char* message = "",
                        std::optional<qint64> retryAfter = std::nullopt)
{
    return ApiException(status, QString::fromLatin1(code), QString::fromUtf8(message), retryAfter);
}

// For 0 it does not suspend, so a seam with delayMs == 0 needs no clock movement to finish.
inline QCoro::Task<void> pause(qint64 ms)
{
    if (ms > 0) {
        auto s = sleep(ms);
        co_await std::move(s);
    }
}

// text is the refusal to show, none for success. A set error wins over text and is thrown only
// after the pause, so the caller meets it while awaiting the task, not when making the call.
inline QCoro::Task<std::optional<QString>> saying(qint64 ms, std::optional<QString> text,
                                                  std::exception_ptr error)
{
    auto p = pause(ms);
    co_await std::move(p);
    if (error)
        std::rethrow_exception(error);
    co_return text;
}

inline QCoro::Task<void> doing(qint64 ms, std::exception_ptr error)
{
    auto p = pause(ms);
    co_await std::move(p);
    if (error)
        std::rethrow_exception(error);
}

inline QCoro::Task<Json> answering(qint64 ms, Json answer, std::exception_ptr error)
{
    auto p = pause(ms);
    co_await std::move(p);
    if (error)
        std::rethrow_exception(error);
    co_return answer;
}

inline QCoro::Task<std::optional<InvitePreview>> previewing(std::optional<InvitePreview> p)
{
    co_return p;
}

// How a fake server answers a probe: facts after a delay, or a failure.
struct Probe
{
    // First member, so Probe{0} and Probe{200} set the failure alone and keep the other defaults.
    std::optional<int> failStatus; // set: fails with that status (0: no status)
    QString name = QStringLiteral("Den");
    QString passwordReset = QStringLiteral("admin");
    bool accessRequests = false;
};

// Takes 10 ms whatever delayMs says, so the clock has to move before the page sees the facts.
inline QCoro::Task<ServerFacts> probing(Probe a)
{
    auto p = pause(10);
    co_await std::move(p);
    if (a.failStatus) {
        throw ApiException(*a.failStatus ? std::optional<int>(*a.failStatus) : std::nullopt,
                           QStringLiteral("x"), QStringLiteral("failed"));
    }
    ServerFacts f;
    f.info.name = a.name;
    f.info.passwordReset = a.passwordReset;
    f.info.accessRequests = a.accessRequests;
    co_return f;
}

// Everything the page asks of the app, scripted; every call is logged.
struct World
{
    ScopedVirtualScheduler clock;
    AppPrefs prefs;
    std::map<QString, Probe> servers; // unknown addresses never answer
    // Delay of login, join, forgot, reset and request; probes and previews ignore it.
    qint64 delayMs = 0;
    std::optional<QString> loginSays, joinSays;
    // loginError serves both login and join; helpError serves forgot, reset and request.
    std::exception_ptr loginError, helpError;
    Json resetAnswer = Json::object();
    std::optional<InvitePreview> preview;
    std::optional<InviteLink> waiting;
    std::optional<QString> clipboard, notice;
    // Empty until a page registers its callback through watchInvites, and to be called only while
    // that page lives.
    std::function<void(const InviteLink&)> invites;
    std::vector<QString> calls;

    void log(QStringList parts) { calls.push_back(parts.join(u'|')); }
    // Matches by prefix: "login" finds "login|ada|pw", but "join" would also count
    // joinedWithInvite and joinFailed.
    int count(const QString& prefix) const
    {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const QString& c) { return c.startsWith(prefix); }));
    }

    std::unique_ptr<SignInPage> page()
    {
        SignInPageSeams s;
        s.prefs = [this]() { return prefs; };
        s.updatePrefs = [this](const std::function<AppPrefs(const AppPrefs&)>& f) {
            prefs = f(prefs);
        };
        s.fetch = [this](QString url) {
            auto it = servers.find(url);
            if (it == servers.end())
                return probing(Probe{0}); // "no answer", quickly
            return probing(it->second);
        };
        s.login = [this](QString u, QString p) {
            log({QStringLiteral("login"), u, p});
            return saying(delayMs, loginSays, loginError);
        };
        s.join = [this](QString c, QString n, QString p, QString u) {
            log({QStringLiteral("join"), c, n, p, u});
            return saying(delayMs, joinSays, loginError);
        };
        s.forgot = [this](QString who) {
            log({QStringLiteral("forgot"), who});
            return doing(delayMs, helpError);
        };
        s.reset = [this](QString pw, QString code) {
            log({QStringLiteral("reset"), pw, code});
            return answering(delayMs, resetAnswer, helpError);
        };
        s.request = [this](QString e, QString m, QString n, QString p, QString u) {
            log({QStringLiteral("request"), e, m, n, p, u});
            return doing(delayMs, helpError);
        };
        s.preview = [this](QString server, QString code) {
            log({QStringLiteral("preview"), server, code});
            return previewing(preview);
        };
        // A missing value is logged as "-" so that it differs from an empty one.
        s.joinedWithInvite = [this](std::optional<QString> h, std::optional<QString> n) {
            log({QStringLiteral("joinedWithInvite"), h.value_or(QStringLiteral("-")),
                 n.value_or(QStringLiteral("-"))});
        };
        s.joinFailed = [this]() { log({QStringLiteral("joinFailed")}); };
        s.waitingInvite = [this]() { return waiting; };
        s.clearWaitingInvite = [this]() {
            waiting.reset();
            log({QStringLiteral("clear")});
        };
        s.watchInvites = [this](std::function<void(const InviteLink&)> fn) {
            invites = std::move(fn);
            return reg::Subscription();
        };
        s.clipboardText = [this]() { return clipboard; };
        s.authNotice = [this]() { return notice; };
        return std::make_unique<SignInPage>(s);
    }
    void settle() { clock->advance(20'000); }
    // Runs calls that are still pending to their end while the members they use exist; a task left
    // suspended would outlive the clock it waits on.
    ~World() { clock->advance(120'000); }
};

// A page on the sign-in step of a known server "http://den:1".
inline std::unique_ptr<SignInPage> signedOutAt(World& w, Probe facts = {})
{
    // Address and answer are set before page(), which picks its start step from the prefs. The
    // probe then supplies real facts, so the page knows its server when it is handed over.
    w.prefs.serverUrl = QStringLiteral("http://den:1");
    w.servers[w.prefs.serverUrl] = facts;
    auto p = w.page();
    p->refreshInfo();
    w.settle();
    return p;
}

} // namespace ombla::signin_test
