/*
 * The registry makes the fake controllers through factories without arguments, so start() leaves
 * their first state in static fields that build() picks up. Afterwards the case changes the
 * running state: setLink() replaces the whole link, setDownloaded() hands over a job, and
 * setBoxHolds() swaps the set of files and makes the providers of the files concerned ask again.
 * Because these statics are shared, just one hooks object can sensibly run at a time.
 */
#pragma once

// Test-only hooks for the travel settings, the trip pill and the
// play-from-box button: a registry signed in as olive whose box link is a
// fake the test sets field by field, whose box holds the files the test
// names, and whose finished downloads the test lists. The LAN share is the
// real one, over a temporary support folder.

#include "account/auth_controller.h"
#include "api/models/title_models.h"
#include "core/json_file.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "travel/box_link.h"
#include "travel/box_playback.h"
#include "travel/box_streams.h"

#include <QDir>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace ombla::test {

// A box link whose state is what the test last put.
class FakeBoxLink final : public BoxLinkController
{
public:
    // What build() returns, so a rebuilt controller falls back to this link and loses what put()
    // set.
    static inline BoxLink first;
    BoxLink build(reg::Ref&) override { return first; }
    void put(BoxLink link) { setState(std::move(link)); }
};

class TripLinkTestAuth final : public AuthController
{
public:
    // Has to be set before build() runs; a later change does not reach a user already built.
    static inline QStringList caps;
    AuthState build(reg::Ref&) override
    {
        Json c = Json::array();
        for (const QString& cap : caps)
            c.push_back(cap.toStdString());
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        // No role is given here, so the user has whatever fromJson() sets for a missing one.
        s.user = models::User::fromJson(
            Json{{"id", 1}, {"username", "olive"}, {"display_name", "Olive"}, {"capabilities", c}});
        return s;
    }
};

class TripLinkTestHooks : public QObject
{
    Q_OBJECT
public:
    ~TripLinkTestHooks() override { stop(); }

    // Signed in with these capabilities; no pass, no box, nothing downloaded.
    Q_INVOKABLE void start(const QStringList& caps)
    {
        // Ends a case still running, so that m_previous below never becomes this object's own
        // registry.
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        // Both statics are overwritten before the registry exists; values from an earlier case
        // would otherwise turn up in the new controllers.
        TripLinkTestAuth::caps = caps;
        FakeBoxLink::first = BoxLink{};
        // The download engine is a null pointer on purpose: nothing can really download, and
        // setDownloaded() writes the job list directly. The file question is overridden for the
        // whole family, so boxHolds() answers for each file id.
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<TripLinkTestAuth>();
                              })),
            reg::overrideWith(boxLinkProvider, std::function<std::unique_ptr<BoxLinkController>()>(
                                                   [] { return std::make_unique<FakeBoxLink>(); })),
            reg::overrideFamily(boxHasFileProvider,
                                std::function<QCoro::Task<bool>(reg::Ref, qint64)>(boxHolds)),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_dir.reset();
        // The set is static and outlives this object, so without this line the next case's box
        // would still hold these files.
        held().clear();
    }

    // Fields: pass (bool), boxName, tripName, reachable, token, url, lan,
    // away, preferHome, error; absent ones take the empty link's.
    Q_INVOKABLE void setLink(const QVariantMap& m)
    {
        // Starts from an empty link on each call and keeps nothing from the last one:
        // setLink({pass: true}) followed by setLink({reachable: true}) leaves a reachable link
        // without a pass.
        BoxLink l;
        if (m.value(QStringLiteral("pass")).toBool()) {
            TripPassEntry pass;
            pass.tripName = m.value(QStringLiteral("tripName"), QStringLiteral("Lake")).toString();
            pass.box.name =
                m.value(QStringLiteral("boxName"), QStringLiteral("Blue Box")).toString();
            pass.box.id = 7;
            pass.box.tlsSpki = QString(44, QLatin1Char('A'));
            l.pass = pass;
        }
        l.reachable = m.value(QStringLiteral("reachable")).toBool();
        // A flag here, not the token itself: true gives a fixed text, and false or absent leaves
        // the field as the empty link has it.
        if (m.value(QStringLiteral("token")).toBool())
            l.token = QStringLiteral("box-token");
        // Asks whether the key is there and not whether it has text, so an empty string given by
        // the case is set as such. The error field below works alike.
        if (m.contains(QStringLiteral("url")))
            l.url = m.value(QStringLiteral("url")).toString();
        l.lan = m.value(QStringLiteral("lan")).toBool();
        l.tripState = m.value(QStringLiteral("away")).toBool() ? models::TripState::away
                                                               : models::TripState::planning;
        l.preferHome = m.value(QStringLiteral("preferHome")).toBool();
        if (m.contains(QStringLiteral("error")))
            l.error = m.value(QStringLiteral("error")).toString();
        // The cast holds because start() overrides boxLinkProvider with a factory that makes a
        // FakeBoxLink. Changing that override means changing this line too.
        if (m_registry)
            static_cast<FakeBoxLink&>(m_registry->holder(boxLinkProvider)).put(l);
    }
    Q_INVOKABLE bool preferHome() const
    {
        // Reads the running state, so it also shows a choice made through the view since the last
        // setLink().
        return m_registry && m_registry->read(boxLinkProvider).preferHome;
    }
    // The files the box holds; the watchers ask again.
    Q_INVOKABLE void setBoxHolds(const QVariantList& ids)
    {
        // A copy taken before the set is cleared, then joined with the new ids, because files that
        // left the box must be asked about again too. Going from {1, 2} to {2, 3} invalidates 1, 2
        // and 3.
        QSet<qint64> changed = held();
        held().clear();
        for (const QVariant& id : ids)
            held().insert(id.toLongLong());
        changed.unite(held());
        // The set is already replaced at this point, so files named while no registry runs count
        // from the next start() on.
        if (!m_registry)
            return;
        for (qint64 id : changed)
            m_registry->invalidate(boxHasFileProvider(id));
    }
    Q_INVOKABLE void setDownloaded(double fileId)
    {
        if (!m_registry)
            return;
        DownloadJob j;
        j.id = QStringLiteral("job-1");
        j.file.mediaFileId = qint64(fileId);
        j.status = DownloadStatus::completed;
        // The list handed over holds just this one finished job.
        m_registry->holder(downloadsProvider).setJobs({j});
    }
    // QML numbers arrive as doubles, which lets a size such as 4700000000 through that a 32-bit
    // int could not hold. Id and size are cut to whole numbers; the duration keeps its fraction.
    Q_INVOKABLE QVariant mediaFile(double id, double size, double durationS) const
    {
        models::MediaFile f;
        f.id = qint64(id);
        f.size = qint64(size);
        f.durationS = durationS;
        f.fileName = QStringLiteral("film.mkv");
        return QVariant::fromValue(f);
    }
    Q_INVOKABLE QVariant titleDetail(double id) const
    {
        models::TitleDetail d;
        d.card.id = qint64(id);
        d.card.name = QStringLiteral("Night Harbor");
        return QVariant::fromValue(d);
    }
    // The box stream job's path, empty without one.
    Q_INVOKABLE QString boxStreamPath(double fileId) const
    {
        if (!m_registry)
            return {};
        const auto job = m_registry->read(boxStreamsProvider)->jobFor(qint64(fileId));
        return job ? job->destPath : QString();
    }
    // lan-share.json as text, empty while there is none.
    Q_INVOKABLE QString lanShareFile() const
    {
        if (!m_dir)
            return {};
        // Read from disk at each call, so it shows what has been written so far and not what the
        // app holds in memory. The text is dumped anew, so its layout can differ from the file's.
        const auto value = JsonFile::readSync(QDir(m_dir->path()).filePath("lan-share.json"));
        return value ? QString::fromUtf8(json::dump(*value)) : QString();
    }

private:
    // A function's static and not a member, because boxHolds() is static and has no hooks object
    // to ask.
    static QSet<qint64>& held()
    {
        static QSet<qint64> files;
        return files;
    }
    // Answers from the set as it is at the moment of asking, which is why setBoxHolds() has to
    // invalidate.
    static QCoro::Task<bool> boxHolds(reg::Ref, qint64 id) { co_return held().contains(id); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

// Shares the module name and version with the travel hooks but has its own type name, so one test
// program can register both.
inline void registerTripLinkTestHooks()
{
    qmlRegisterSingletonType<TripLinkTestHooks>(
        "OmblaTest", 1, 0, "TripLinkTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TripLinkTestHooks; });
}

} // namespace ombla::test
