#pragma once

// Test-only hooks for the recap story, the home banner and the scrapbook: the real test
// server with named recap fixtures, a registry signed in as one of its
// users with the capabilities a test asks for, and the virtual clock (with
// the wall date a test sets) that the story's timelines run on.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "services/circles.h"
#include "state/paths_entries.h"
#include "ui/recap/recap_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace ombla::test {

class RecapTestAuth : public AuthController
{
public:
    RecapTestAuth(QString token, models::User user)
        : m_token(std::move(token)), m_user(std::move(user))
    {}
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = m_token;
        s.user = m_user;
        return s;
    }

private:
    QString m_token;
    models::User m_user;
};

class RecapTestHooks : public QObject
{
    Q_OBJECT
public:
    RecapTestHooks()
    {
        m_pump.setInterval(5);
        QObject::connect(&m_pump, &QTimer::timeout, this, [this]() {
            if (m_clock)
                (*m_clock)->runDue();
        });
    }
    ~RecapTestHooks() override { stop(); }

    // A fresh server world whose recaps are the named fixtures by year
    // ({"2028": "full"}), and a registry signed in as `user` ("olive" the
    // owner, "ada" the admin, "sam" a member) with these capabilities; the
    // wall clock starts at `wallMs` (0: now).
    Q_INVOKABLE void start(const QVariantMap& years, const QString& user, const QStringList& caps,
                           double wallMs = 0, const QVariantMap& features = {})
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        setRecaps(years);
        m_base = m_server->baseUrl();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>(
            wallMs > 0 ? qint64(wallMs) : QDateTime::currentMSecsSinceEpoch());
        // Work queued for now runs as the event loop turns; time itself
        // moves only when the test advances it.
        m_pump.start();
        struct Known
        {
            const char* name;
            qint64 id;
            const char* display;
            const char* role;
        };
        const Known known[] = {{"olive", 1, "Olive", "owner"},
                               {"ada", 2, "Ada", "admin"},
                               {"sam", 3, "Sam", "member"}};
        models::User u;
        for (const Known& k : known) {
            if (user == QLatin1String(k.name)) {
                u.id = k.id;
                u.username = QString::fromLatin1(k.name);
                u.displayName = QString::fromLatin1(k.display);
                u.role = QString::fromLatin1(k.role);
            }
        }
        Json capList = Json::array();
        for (const QString& c : caps)
            capList.push_back(c.toStdString());
        u.raw["capabilities"] = capList;
        if (!features.isEmpty())
            u.raw["features"] = json::fromVariant(features);
        const QString token = QStringLiteral("tok-") + user;
        m_client = createServerClient(
            QStringLiteral("1.4.0; linux"), [this]() { return m_base; },
            [token]() -> std::optional<QString> { return token; },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        auto api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(m_client));
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(apiProvider, api),
            reg::overrideWith(authProvider,
                              std::function<std::unique_ptr<AuthController>()>([token, u] {
                                  return std::make_unique<RecapTestAuth>(token, u);
                              })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        if (m_steps) {
            recap::pickRecapFolder = m_steps->pick;
            recap::renderRecapPictures = m_steps->render;
            recap::revealFolder = m_steps->reveal;
            m_steps.reset();
        }
        m_pump.stop();
        m_registry.reset();
        m_client.reset();
        m_clock.reset();
        m_dir.reset();
    }
    // The world's recaps from now on: named fixtures by year.
    Q_INVOKABLE void setRecaps(const QVariantMap& years)
    {
        m_server->control("POST", QStringLiteral("recaps"),
                          Json{{"years", json::fromVariant(years)}});
    }
    Q_INVOKABLE void setRecapList(const QVariantList& recaps)
    {
        m_server->control("POST", QStringLiteral("recaps"),
                          Json{{"recaps", json::fromVariant(recaps)}});
    }
    // The world's keepsakes: the body of POST /__test/keepsakes.
    Q_INVOKABLE void setKeepsakes(const QVariantMap& body)
    {
        m_server->control("POST", QStringLiteral("keepsakes"), json::fromVariant(body));
    }
    Q_INVOKABLE void advance(int ms) { (*m_clock)->advance(ms); }
    Q_INVOKABLE bool wholeServer() const
    {
        return m_registry && m_registry->read(wholeServerProvider);
    }
    // Recorded requests of a path as [{method, query, ...}].
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    // The export's outside steps replaced until stop(): the folder dialog
    // answers `folder` inside the test's own folder (none when empty), each
    // card is "drawn" as its file name's bytes, and shown folders are kept.
    // Gives back the folder the dialog answers.
    Q_INVOKABLE QString replaceExportSteps(const QString& folder)
    {
        if (!m_steps)
            m_steps = std::make_unique<Steps>(
                Steps{recap::pickRecapFolder, recap::renderRecapPictures, recap::revealFolder, {}});
        const std::optional<QString> answer =
            folder.isEmpty() ? std::nullopt : std::optional<QString>(m_dir->filePath(folder));
        recap::pickRecapFolder = [answer]() -> QCoro::Task<std::optional<QString>> {
            // A copy: a task moves the value it is given out of its place.
            std::optional<QString> out = answer;
            co_return out;
        };
        recap::renderRecapPictures =
            [](QQmlEngine*, QList<recap::RecapCard> cards,
               QList<ArtImage>) -> QCoro::Task<QList<recap::RecapPicture>> {
            QList<recap::RecapPicture> out;
            for (int i = 0; i < cards.size(); ++i) {
                const QString name = recap::recapCardFileName(i, cards[i].stem);
                out << recap::RecapPicture{name, name.toUtf8()};
            }
            co_return out;
        };
        Steps* steps = m_steps.get();
        recap::revealFolder = [steps](QString path) -> QCoro::Task<void> {
            steps->revealed << path;
            co_return;
        };
        return answer.value_or(QString());
    }
    Q_INVOKABLE QStringList revealed() const { return m_steps ? m_steps->revealed : QStringList(); }
    Q_INVOKABLE QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
    // A file of the test's own folder, in the way of whatever is made there.
    Q_INVOKABLE QString putFile(const QString& name)
    {
        QFile f(m_dir->filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        return f.fileName();
    }
    // A key held down: the press the keyboard repeats while it stays down.
    Q_INVOKABLE void repeatKey(QQuickItem* item, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(item->window(), &press);
    }

private:
    struct Steps
    {
        recap::PickRecapFolder pick;
        recap::RenderRecapPictures render;
        recap::RevealFolder reveal;
        QStringList revealed;
    };
    std::unique_ptr<Steps> m_steps;
    std::unique_ptr<TestServer> m_server;
    QTimer m_pump;
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::shared_ptr<http::HttpClient> m_client;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerRecapTestHooks()
{
    qmlRegisterSingletonType<RecapTestHooks>(
        "OmblaTest", 1, 0, "RecapTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new RecapTestHooks; });
}

} // namespace ombla::test
