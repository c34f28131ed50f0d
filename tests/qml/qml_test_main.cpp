/*
 * Runs the QML view tests in one program and turns QML warnings into a failing exit code. main
 * installs the warning collector, hands a Setup to Qt Quick Test, and reads the collected warnings
 * once that Setup is gone. For each engine it is given, Setup prepares it, registers the hook
 * singletons that test files import, and makes a signed-in registry current. The counter, label
 * and async entries declared first give views small state to watch: bumping a counter drives the
 * other two. The tests share the process-wide current registry, so hooks that replace it have to
 * put the earlier one back.
 */
#include "account/auth_controller.h"
#include "admin_pages_test_hooks.h"
#include "admin_test_hooks.h"
#include "api/api_exception.h"
#include "app/qml_setup.h"
#include "card_test_hooks.h"
#include "catalog_test_hooks.h"
#include "chat_test_hooks.h"
#include "clocks_test_hooks.h"
#include "core/scheduler.h"
#include "dates_test_hooks.h"
#include "downloads_test_hooks.h"
#include "games_test_hooks.h"
#include "import_test_hooks.h"
#include "intro_test_hooks.h"
#include "lobby_test_hooks.h"
#include "model_test_hooks.h"
#include "people_test_hooks.h"
#include "player_session_test_hooks.h"
#include "player_test_hooks.h"
#include "profile_test_hooks.h"
#include "reaction_menu_test_hooks.h"
#include "recap_test_hooks.h"
#include "registry/registry.h"
#include "phone_relay_hooks.h"
#include "phone_test_hooks.h"
#include "remote_test_hooks.h"
#include "schedule_test_hooks.h"
#include "server_screen_hooks.h"
#include "session_view_hooks.h"
#include "settings_test_hooks.h"
#include "offscreen_test_hooks.h"
#include "share_test_hooks.h"
#include "shell_test_hooks.h"
#include "sign_in_test_hooks.h"
#include "state/paths_entries.h"
#include "streaming_test_hooks.h"
#include "support/gl_driver_pin.h"
#include "support/qml_warnings.h"
#include "together_way_in_hooks.h"
#include "travel_test_hooks.h"
#include "trip_link_test_hooks.h"
#include "tv_pages_test_hooks.h"
#include "tv_test_hooks.h"
#include "tv_title_test_hooks.h"
#include "update_test_hooks.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <cstdio>

// Entries that only the view tests use: a counter family whose holders QML
// can poke, and a label built from the counter of argument 1.
class QmlTestCounter : public ombla::reg::StateHolder<int>
{
    Q_OBJECT
public:
    explicit QmlTestCounter(int start) : m_start(start) {}
    // The start value is returned each time this runs, so a rebuilt holder loses its bumps.
    int build(ombla::reg::Ref&) override { return m_start; }
    // Goes through setState rather than changing a field, so that whatever watches the counter is
    // told of the new value.
    Q_INVOKABLE void bump() { setState(state() + 1); }

private:
    int m_start;
};

// The argument is also the start value: counter 1 begins at 1 and counter 2 at 2, each with its
// own holder.
const ombla::reg::StateFamily<QmlTestCounter, int> qmlTestCounterFamily("qmlTestCounterFamily");
const ombla::reg::ValueProvider<QString>
    qmlTestLabelProvider("qmlTestLabelProvider", [](ombla::reg::Ref& ref) {
        // Watching, rather than reading once, ties the label to the counter: it starts as "count
        // 1", and one bump makes it "count 2".
        return QStringLiteral("count %1").arg(ref.watch(qmlTestCounterFamily(1)));
    });

// An asynchronous entry for the admin views: it answers a moment after each
// change of counter `arg`, and fails while the counter is odd.
QCoro::Task<QString> qmlTestAnswerLater(ombla::reg::Ref ref, int arg)
{
    // Watched before the first suspension, so the dependency exists while the answer is still
    // pending, and the count used below is the one this run began with. The ref is taken by value
    // because the coroutine outlives the call that started it.
    const int count = ref.watch(qmlTestCounterFamily(arg));
    // The suspension gives views a pending phase to show before the value or the error arrives.
    co_await ombla::sleep(20);
    // Argument 1 therefore fails at first and answers "value 2" after one bump, while argument 2
    // begins with "value 2" and fails after one. Comparing with 0 rather than 1 also catches
    // negative odd counts, whose remainder is -1.
    if (count % 2 != 0)
        throw ombla::ApiException(500, QStringLiteral("boom"), QStringLiteral("The disk is full."));
    co_return QStringLiteral("value %1").arg(count);
}
const ombla::reg::AsyncFamily<QString, int> qmlTestAsyncFamily("qmlTestAsyncFamily",
                                                               qmlTestAnswerLater);

// A user who is signed in from the start.
class QmlTestSignedIn : public ombla::AuthController
{
public:
    ombla::AuthState build(ombla::reg::Ref&) override
    {
        ombla::AuthState s;
        // Only the token is filled in; the user part of the state keeps its default.
        s.token = QStringLiteral("qml-test");
        return s;
    }
};

class Setup : public QObject
{
    Q_OBJECT
public:
    // Runs before the members are destroyed, so the global pointer is cleared while the registry
    // it may name still exists.
    ~Setup() override { ombla::reg::Registry::setCurrent(nullptr); }

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and signature and calls it once per QML test file,
    // each with its own engine, before that file is loaded. Renaming it would silently skip the
    // whole setup.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Watching starts ahead of the other preparation so that warnings raised during it can be
        // caught too.
        ombla::test::QmlWarnings::watch(*engine);
        ombla::prepareQmlEngine(*engine);
        // Registrations have to be in place before the test file's imports are resolved. A
        // singleton registered with a factory, as in registerProfileTestHooks, is created
        // separately for each engine that uses it, so hook objects are not shared between test
        // files.
        ombla::test::registerModelTestHooks();
        ombla::test::registerAdminTestHooks();
        ombla::test::registerAdminPagesTestHooks();
        ombla::test::registerIntroTestHooks();
        ombla::test::registerCardTestHooks();
        ombla::test::registerServerScreenHooks();
        ombla::test::registerCatalogTestHooks();
        ombla::test::registerChatTestHooks();
        ombla::test::registerClocksTestHooks();
        ombla::test::registerGamesTestHooks();
        ombla::test::registerPeopleTestHooks();
        ombla::test::registerDownloadsTestHooks();
        ombla::test::registerImportTestHooks();
        ombla::test::registerPlayerTestHooks();
        ombla::test::registerPlayerSessionTestHooks();
        ombla::test::registerLobbyTestHooks();
        ombla::test::registerSessionViewHooks();
        ombla::test::registerShotHooks();
        ombla::test::registerProfileTestHooks();
        ombla::test::registerReactionMenuTestHooks();
        ombla::test::registerRemoteTestHooks();
        ombla::test::registerPhoneTestHooks();
        ombla::test::registerPhoneRelayHooks();
        ombla::test::registerRecapTestHooks();
        ombla::test::registerScheduleTestHooks();
        ombla::test::registerDatesTestHooks();
        ombla::test::registerSignInTestHooks();
        ombla::test::registerSettingsTestHooks();
        ombla::test::registerOffscreenTestHooks();
        ombla::test::registerShareTestHooks();
        ombla::test::registerShellTestHooks();
        ombla::test::registerUpdateTestHooks();
        ombla::test::registerStreamingTestHooks();
        ombla::test::registerTravelTestHooks();
        ombla::test::registerTripLinkTestHooks();
        ombla::test::registerTogetherWayInHooks();
        ombla::test::registerTvTestHooks();
        ombla::test::registerTvPagesTestHooks();
        ombla::test::registerTvTitleTestHooks();
        // The root view's tests: a fresh support folder and a signed-in user.
        m_registry = std::make_unique<ombla::reg::Registry>(std::vector<ombla::reg::Override>{
            ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(m_support.path())),
            ombla::reg::overrideWith(ombla::authProvider,
                                     std::function<std::unique_ptr<ombla::AuthController>()>(
                                         [] { return std::make_unique<QmlTestSignedIn>(); })),
        });
        // Hooks with their own registry, such as ProfileTestHooks, save the current one in start()
        // and restore it in stop(), so this is what a view sees outside such a pair.
        ombla::reg::Registry::setCurrent(m_registry.get());
    }
    void cleanupTestCase() {}

private:
    // Declared before the registry, so it is destroyed after it and the folder outlasts the
    // entries that use its paths. It belongs to Setup, so the registries made for successive
    // engines share it.
    QTemporaryDir m_support;
    std::unique_ptr<ombla::reg::Registry> m_registry;
};

// A warning from one of the app's QML files fails the run even when every
// test function passed: a broken binding or anchor is a fault of the view.
int main(int argc, char** argv)
{
    // Records where this source file lives, which Qt Test uses to find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    ombla::test::QmlWarnings::install();
    // Has to come before quick_test_main, which creates the application and its windows; a driver
    // choice made after graphics start-up could come too late.
    ombla::test::pinSoftwareGlDriver();
    int code = 0;
    {
        // The inner scope destroys Setup, and the registry with it, before the warnings are taken,
        // so those raised during teardown count as well.
        Setup setup;
        code = quick_test_main_with_setup(argc, argv, "ombla", nullptr, &setup);
    }
    QStringList warnings = ombla::test::QmlWarnings::take();
    // The count and the list cover distinct messages: the same warning raised five times is
    // reported as one.
    warnings.removeDuplicates();
    if (!warnings.isEmpty()) {
        std::fprintf(stderr, "FAIL: %d QML warning(s) from the app's files:\n",
                     int(warnings.size()));
        for (const QString& w : warnings)
            std::fprintf(stderr, "  %s\n", qPrintable(w));
        // Failed tests keep their own exit code, so 3 stays 3; a run that passed but warned turns
        // from 0 into 1.
        return code != 0 ? code : 1;
    }
    return code;
}

#include "moc_admin_pages_test_hooks.cpp"
#include "moc_admin_test_hooks.cpp"
#include "moc_card_test_hooks.cpp"
#include "moc_catalog_test_hooks.cpp"
#include "moc_chat_test_hooks.cpp"
#include "moc_clocks_test_hooks.cpp"
#include "moc_dates_test_hooks.cpp"
#include "moc_downloads_test_hooks.cpp"
#include "moc_games_test_hooks.cpp"
#include "moc_import_test_hooks.cpp"
#include "moc_intro_test_hooks.cpp"
#include "moc_lobby_test_hooks.cpp"
#include "moc_model_test_hooks.cpp"
#include "moc_people_test_hooks.cpp"
#include "moc_player_session_test_hooks.cpp"
#include "moc_player_test_hooks.cpp"
#include "moc_profile_test_hooks.cpp"
#include "moc_reaction_menu_test_hooks.cpp"
#include "moc_recap_test_hooks.cpp"
#include "moc_phone_relay_hooks.cpp"
#include "moc_phone_test_hooks.cpp"
#include "moc_remote_test_hooks.cpp"
#include "moc_schedule_test_hooks.cpp"
#include "moc_server_screen_hooks.cpp"
#include "moc_session_view_hooks.cpp"
#include "moc_settings_test_hooks.cpp"
#include "moc_offscreen_test_hooks.cpp"
#include "moc_share_test_hooks.cpp"
#include "moc_shell_test_hooks.cpp"
#include "moc_sign_in_test_hooks.cpp"
#include "moc_streaming_test_hooks.cpp"
#include "moc_together_way_in_hooks.cpp"
#include "moc_travel_test_hooks.cpp"
#include "moc_trip_link_test_hooks.cpp"
#include "moc_tv_pages_test_hooks.cpp"
#include "moc_tv_title_test_hooks.cpp"
#include "moc_tv_test_hooks.cpp"
#include "moc_update_test_hooks.cpp"
#include "qml_test_main.moc"
