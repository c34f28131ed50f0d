/*
 * Turns calls from a QML test case into changes to one PhoneKit. start() builds a kit and makes
 * its registry the current one, with overrides that lead the views to the kit's scripted objects;
 * the setters change what those objects answer, and the readers return what they recorded. live()
 * and setNowPlaying() also run the work that is due, while the other setters show only at the next
 * request. Camera frames bypass the kit through the static TestFrameSource::current, so a case
 * picks its camera after start(), and stop() brings makeCameraSource back.
 */
#pragma once

// Test-only hooks for the phone layout's views: a registry signed in (or
// not) with the remote, downloads, requests and the companion as the case
// sets them, a scripted companion and watch-together server, and QR
// pictures fed to the scan screen through a test frame source. Its timers
// run on a virtual clock that advance() steps.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/chat_models.h"
#include "api/ombla_api.h"
#include "companion/companion_api.h"
#include "companion/companion_notifier.h"
#include "companion/companion_support.h"
#include "core/scheduler.h"
#include "growth/invite_preview.h"
#include "kit_session.h"
#include "services/live_channel.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "support/qr_pictures.h"
#include "tv/tv_api.h"
#include "ui/phone/qr_scanner.h"
#include "ui/shell/shell_rules.h"
#include "unit/app/auth_fixture.h"

#include <QImage>
#include <QJSValue>
#include <QObject>
#include <QPainter>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QTransform>
#include <QVariant>

#include <memory>

namespace ombla::test {

// Answers from plain fields that the case may change between calls; PhoneKit shares this object
// with the registry as its CompanionApi.
class ScriptedCompanionApi final : public CompanionApi
{
public:
    QList<CompanionSession> items;
    std::vector<std::pair<qint64, Json>> commands;
    bool delivered = true;
    QCoro::Task<QList<CompanionSession>> nowPlaying() override
    {
        // Answers with a copy, so a later setNowPlaying() does not alter a list already handed
        // out.
        co_return QList<CompanionSession>(items);
    }
    QCoro::Task<bool> command(qint64 deviceId, Json command) override
    {
        // Recorded before the answer, so a command reported as undelivered still shows up in
        // commands().
        commands.emplace_back(deviceId, command);
        co_return bool(delivered);
    }
};

// The watch-together calls of the companion page.
class TogetherApi final : public HttpOmblaApi
{
public:
    // Everything else it is not scripted for fails at once: loopback port 9
    // refuses the connection.
    TogetherApi() : HttpOmblaApi(std::make_shared<http::HttpClient>(refusingOptions())) {}
    // Static because it supplies the base class's constructor argument, before the object itself
    // exists.
    static http::HttpClientOptions refusingOptions()
    {
        http::HttpClientOptions o;
        o.baseUrl = QStringLiteral("http://127.0.0.1:9");
        return o;
    }
    QList<models::ChatMessage> history;
    // Empty until setSendAnswer(), and while empty each send fails with a 500.
    std::optional<models::ChatMessage> sendAnswer;
    std::vector<QString> sent;
    std::vector<Json> reactionsPosted;
    std::vector<QString> sounds;
    bool failReactions = false;
    QCoro::Task<QList<models::ChatMessage>> togetherChatHistory(QString) override
    {
        co_return QList<models::ChatMessage>(history);
    }
    QCoro::Task<models::ChatMessage> togetherChatSend(QString, QString text) override
    {
        // Kept before the possible throw, so sent() also lists texts whose sending failed.
        sent.push_back(text);
        if (!sendAnswer)
            throw ApiException(500, QStringLiteral("boom"), QStringLiteral("No."));
        co_return models::ChatMessage(*sendAnswer);
    }
    QCoro::Task<Json> togetherSound(QString, QString itemId) override
    {
        sounds.push_back(itemId);
        co_return Json::object();
    }
    QCoro::Task<models::Reaction> postReaction(QString emoji, std::optional<qint64> episodeId,
                                               std::optional<QString> sessionId, qint64 titleId,
                                               double positionS) override
    {
        // An absent episode is kept as JSON null but an absent session as an empty string, so a
        // case compares the two differently. The entry is stored before failReactions is looked
        // at, so failed posts are listed too.
        reactionsPosted.push_back(Json{{"emoji", json::str(emoji)},
                                       {"episode_id", episodeId ? Json(*episodeId) : Json()},
                                       {"session_id", json::str(sessionId.value_or(QString()))},
                                       {"title_id", titleId},
                                       {"position_s", positionS}});
        if (failReactions)
            throw ApiException(500, QStringLiteral("boom"), QStringLiteral("No."));
        co_return models::Reaction{};
    }
    // The same episode, 77, for whatever title is asked.
    QCoro::Task<Json> media(qint64) override { co_return Json{{"episode_id", 77}}; }
    QCoro::Task<Json> packs(std::optional<qint64>) override
    {
        // Carries no status code, unlike the 500s above: the request fails as a lost connection,
        // not as a server's refusal.
        throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("gone"));
    }
};

// Frames the case hands over instead of a camera's.
class TestFrameSource final : public FrameSource
{
public:
    // The source made last, which showCodes() pushes into; null when that one is gone.
    static inline TestFrameSource* current = nullptr;
    // Static because useTestCamera() sets it before the factory has made a source.
    static inline bool failing = false;
    TestFrameSource() { current = this; }
    ~TestFrameSource() override
    {
        // When a new source is made before the old one is destroyed, current already points to the
        // new one and must stay.
        if (current == this)
            current = nullptr;
    }
    void start() override
    {
        // Emitted from within start(), so a listener has to be connected before it calls start().
        if (failing)
            Q_EMIT failed(Failure::Unavailable);
    }
    void stop() override {}
    void push(const QImage& image) { Q_EMIT frame(image); }
};

// The world of one case. The members are initialized before the constructor body runs, so the
// overrides there can already hand out the scripted objects.
struct PhoneKit
{
    PhoneKit(const QVariantMap& o)
    {
        // Signed in unless told otherwise, whereas the missing flags and counts below become false
        // and 0.
        const bool signedIn = o.value("signedIn", true).toBool();
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(together)),
            reg::overrideValue(remoteSupportedProvider, o.value("remote").toBool()),
            reg::overrideValue(socialProvider, o.value("social").toBool()),
            reg::overrideValue(incomingRequestCountProvider, o.value("requests").toInt()),
            reg::overrideValue(activeDownloadCountProvider, o.value("downloads").toInt()),
            reg::overrideValue(companionSupportedProvider, true),
            reg::overrideValue(companionApiProvider, std::shared_ptr<CompanionApi>(companion)),
            reg::overrideValue(liveChannelProvider, channel),
        });
        // Made current before the sign-in, so code that looks up the current registry during
        // adopt() finds this one.
        reg::Registry::setCurrent(registry.get());
        if (signedIn) {
            Json user = userJson(1, "Olive");
            user["role"] = json::str(o.value("role", "member").toString());
            run(registry->holder(authProvider).adopt(QStringLiteral("t"), user));
        }
    }
    ~PhoneKit()
    {
        // The registry goes while the clock, the directory and the scripted objects it was given
        // are still alive; only then is the current pointer cleared.
        registry.reset();
        reg::Registry::setCurrent(nullptr);
    }

    // Declared first, so virtual time is in place before the other members are built and outlasts
    // them all.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedCompanionApi> companion = std::make_shared<ScriptedCompanionApi>();
    std::shared_ptr<TogetherApi> together = std::make_shared<TogetherApi>();
    // Its opener yields a null stream, so the events come from live() instead of a connection.
    std::shared_ptr<LiveChannel> channel =
        std::make_shared<LiveChannel>([]() -> QCoro::Task<std::shared_ptr<LiveStream>> {
            co_return std::shared_ptr<LiveStream>();
        });
    std::unique_ptr<reg::Registry> registry;
};

class PhoneTestHooks : public QObject
{
    Q_OBJECT
public:
    ~PhoneTestHooks() override { stop(); }

    // {signedIn, role, remote, social, requests, downloads}
    Q_INVOKABLE void start(const QVariantMap& options)
    {
        // Ends the previous case's kit first, so two kits never compete for the current registry.
        stop();
        m_kit.start(plain(options).toMap());
    }
    Q_INVOKABLE void stop()
    {
        // The factory is global and would outlive the case, so it is put back when a kit was
        // stopped.
        if (m_kit.stop())
            frameSourceFactory() = makeCameraSource;
    }
    Q_INVOKABLE void advance(int ms) { m_kit->clock->advance(ms); }
    Q_INVOKABLE double wallMs() const { return double(Scheduler::instance().wallMs()); }
    Q_INVOKABLE void live(const QString& type, const QVariant& data)
    {
        m_kit->channel->events().add(LiveEvent{type, json::fromVariant(plain(data))});
        m_kit->clock->runDue();
    }
    // The server's now-playing list, fetched again.
    Q_INVOKABLE void setNowPlaying(const QVariantList& items)
    {
        m_kit->companion->items.clear();
        // Entries that tryParse() rejects are dropped without a word, so the list may end up
        // shorter than the one given. Times are judged against the virtual clock through
        // wallNow().
        for (const QVariant& v : items)
            if (auto s = CompanionSession::tryParse(json::fromVariant(plain(v)), wallNow()))
                m_kit->companion->items << *s;
        // Filling items alone changes nothing on screen; the reload makes the provider ask
        // nowPlaying() again.
        m_kit->registry->holder(companionProvider).reload();
        m_kit->clock->runDue();
    }
    Q_INVOKABLE void setDelivered(bool delivered) { m_kit->companion->delivered = delivered; }
    Q_INVOKABLE QVariantList commands() const
    {
        QVariantList out;
        for (const auto& [device, command] : m_kit->companion->commands)
            out << QVariantMap{{QStringLiteral("device"), device},
                               {QStringLiteral("command"), json::toVariant(command)}};
        return out;
    }
    Q_INVOKABLE void setHistory(const QVariantList& messages)
    {
        // Replaces the earlier history and notifies nobody; the views see it at their next history
        // request.
        m_kit->together->history.clear();
        for (const QVariant& v : messages)
            m_kit->together->history << models::ChatMessage::fromJson(json::fromVariant(plain(v)));
    }
    Q_INVOKABLE void setSendAnswer(const QVariant& message)
    {
        // Stays in place for each later send, whatever text is sent; a new kit starts without one.
        m_kit->together->sendAnswer =
            models::ChatMessage::fromJson(json::fromVariant(plain(message)));
    }
    Q_INVOKABLE void setFailReactions(bool fail) { m_kit->together->failReactions = fail; }
    Q_INVOKABLE QVariantList reactionsPosted() const
    {
        QVariantList out;
        for (const Json& r : m_kit->together->reactionsPosted)
            out << json::toVariant(r);
        return out;
    }
    Q_INVOKABLE QStringList sent() const
    {
        QStringList out;
        for (const QString& s : m_kit->together->sent)
            out << s;
        return out;
    }
    Q_INVOKABLE int chatItems(int count)
    {
        QVariantList out;
        for (int i = 1; i <= count; ++i)
            out << QVariantMap{{"id", QStringLiteral("m%1").arg(i)},
                               {"session_id", "s1"},
                               {"user", QVariantMap{{"id", 2}, {"display_name", "Ada"}}},
                               {"text", QStringLiteral("line %1").arg(i)}};
        setHistory(out);
        return count;
    }

    // The scan screen's frames come from the case; failing: the source
    // reports the camera unavailable as it starts.
    Q_INVOKABLE void useTestCamera(bool failing)
    {
        TestFrameSource::failing = failing;
        // Affects only sources made from now on, so call it before the scan screen opens.
        frameSourceFactory() = []() -> std::unique_ptr<FrameSource> {
            return std::make_unique<TestFrameSource>();
        };
    }
    // A camera-like frame of QR codes holding these texts.
    Q_INVOKABLE bool showCodes(const QStringList& texts)
    {
        // False means that no test source exists yet, so a case can try again once the scan screen
        // has made one.
        if (!TestFrameSource::current)
            return false;
        TestFrameSource::current->push(cameraFrame(texts));
        return true;
    }
    // The invite the scan handed on: [code, server] or [].
    Q_INVOKABLE QStringList pendingInvite() const
    {
        const auto invite = m_kit->registry->read(pendingInviteProvider);
        if (!invite)
            return {};
        // An invite without a server gives an empty second entry, so the list has two entries
        // whenever an invite is pending.
        return {invite->code, invite->server.value_or(QString())};
    }

private:
    // QML may pass a script object wrapped in a QJSValue, which is unwrapped here into ordinary
    // maps and lists for the JSON conversion; other values pass unchanged.
    static QVariant plain(const QVariant& v)
    {
        return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    }
    static QDateTime wallNow()
    {
        return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    }

    KitSession<PhoneKit> m_kit;
};

// Must run before a QML file that uses the singleton is loaded. The QML engine owns the object it
// gets and deletes it on its own destruction, which runs stop() a last time.
inline void registerPhoneTestHooks()
{
    qmlRegisterSingletonType<PhoneTestHooks>(
        "OmblaTest", 1, 0, "PhoneTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PhoneTestHooks; });
}

} // namespace ombla::test
