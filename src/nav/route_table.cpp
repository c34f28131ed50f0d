/*
 * Turns an address into the page to show and decides when an address must give way to another.
 * matchRoute splits the address with Location::parse, tries the route table from the top and lets
 * the matching row's function fill the arguments and key from the path segments and the query. An
 * address that fits no row, or whose id is not a number, becomes the not-found page. redirectFor
 * is separate: it sees only the path and the session state, asks tvRedirect first and then applies
 * the sign-in rules.
 */
#include "nav/route_table.h"

#include "nav/admin_page.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace ombla {

namespace {

enum class Shell { None, Desktop, Tv };

// What a row's function may read. loc is a reference to matchRoute's local, so a Params must not
// be kept after the call.
struct Params
{
    QStringList segments; // the ":name" segments in pattern order
    const Location& loc;
    QString address;
};

using ArgsFn = std::function<void(const Params&, RoutePage&)>;

// One row of the table: the pattern to fit, the screen and shell to show, and the function that
// completes the page.
struct Route
{
    const char* pattern;
    const char* screen;
    Shell shell;
    bool instant;
    ArgsFn args; // fills args and key; may mark the page not found
};

// "12" -> 12; anything else -> none. Router values use the plain decimal
// form only: "12.5" and "1e3" are not integers.
std::optional<qint64> _int(const QString& text)
{
    bool ok = false;
    // A number beyond 64 bits also clears ok and so counts as no integer.
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> _number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A missing item and a malformed one both give an invalid QVariant: "year=2024" yields 2024,
// "year=abc" the same as no year at all.
QVariant _optionalInt(const QUrlQuery& q, const char* name)
{
    if (!q.hasQueryItem(QString::fromLatin1(name)))
        return {};
    const auto v = _int(q.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded));
    return v ? QVariant::fromValue<qint64>(*v) : QVariant();
}

// Gives an empty string when the item is missing; callers that must tell that from an empty value
// ask hasQueryItem themselves.
QString _query(const QUrlQuery& q, const char* name)
{
    return q.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// The admin page a segment names.
QString _adminPage(const QString& segment)
{
    return adminPage::name(adminPage::parse(segment));
}

void _nothing(const Params&, RoutePage&) {}

// Routes whose segment must be an integer show the not-found page otherwise.
bool _requireId(const Params& p, RoutePage& page, const char* name)
{
    // Needs a pattern with at least one ":name" segment. On false the caller must return at once,
    // as matchRoute discards the page.
    const auto id = _int(p.segments[0]);
    if (!id) {
        page.notFound = true;
        return false;
    }
    page.args[QString::fromLatin1(name)] = QVariant::fromValue<qint64>(*id);
    return true;
}

// Built once, on the first call. The first row that fits wins, so a fixed path that a ":name" row
// would also fit, such as one more page under "/admin/", has to stand above that row.
const std::vector<Route>& _routes()
{
    static const std::vector<Route> routes = {
        {"/login", "LoginScreen", Shell::None, false, _nothing},
        {"/setup", "SetupScreen", Shell::None, false, _nothing},
        {"/welcome", "WelcomeScreen", Shell::None, false, _nothing},
        {"/recap", "RecapScreen", Shell::None, false,
         [](const Params& p, RoutePage& page) {
             page.args["year"] = _optionalInt(p.loc.query, "year");
             // The key is the whole address with its query, so two different years have different
             // keys.
             page.key = p.address;
         }},
        {"/admin", "AdminScreen", Shell::None, false,
         [](const Params&, RoutePage& page) { page.args["page"] = QStringLiteral("overview"); }},
        {"/admin/:page", "AdminScreen", Shell::None, true,
         [](const Params& p, RoutePage& page) {
             // page is the normalised name and segment the text as it came: "/admin/avatars" gives
             // "packs" and "avatars".
             page.args["page"] = _adminPage(p.segments[0]);
             page.args["segment"] = p.segments[0];
         }},
        {"/admin/title/:id", "AdminScreen", Shell::None, true,
         [](const Params& p, RoutePage& page) {
             page.args["page"] = QStringLiteral("overview");
             // Unlike _requireId, a segment that is no integer becomes id 0 here and the screen is
             // still shown.
             page.args["titleId"] = QVariant::fromValue<qint64>(_int(p.segments[0]).value_or(0));
         }},
        {"/play/:fileId", "PlayerScreen", Shell::None, false,
         [](const Params& p, RoutePage& page) {
             if (!_requireId(p, page, "mediaFileId"))
                 return;
             const QString start = _query(p.loc.query, "start");
             // Unlike the ids, start may have a fraction: "start=12.5" gives 12.5. A missing or
             // unreadable value stays an invalid QVariant, which keeps it apart from a start at 0.
             const auto s = p.loc.query.hasQueryItem("start") ? _number(start) : std::nullopt;
             page.args["start"] = s ? QVariant(*s) : QVariant();
             // Only the exact text "1" counts as true; "true" or a missing item is false.
             page.args["together"] = _query(p.loc.query, "together") == QLatin1String("1");
             page.key = p.address;
         }},
        {"/companion/:device", "CompanionScreen", Shell::None, false,
         [](const Params& p, RoutePage& page) {
             page.args["device"] = QVariant::fromValue<qint64>(_int(p.segments[0]).value_or(0));
             page.key = p.address;
         }},
        {"/scan", "ScanScreen", Shell::None, false, _nothing},
        {"/remote", "RemoteScreen", Shell::None, false, _nothing},
        {"/tv", "TvWhoScreen", Shell::None, false, _nothing},
        {"/tv/add", "TvAddProfileScreen", Shell::None, false, _nothing},
        // TV shell
        {"/tv/home", "TvHomeScreen", Shell::Tv, false, _nothing},
        {"/tv/search", "TvSearchScreen", Shell::Tv, false, _nothing},
        {"/tv/library", "TvLibraryScreen", Shell::Tv, false, _nothing},
        {"/tv/together", "TvTogetherScreen", Shell::Tv, false, _nothing},
        {"/tv/me", "TvSettingsScreen", Shell::Tv, false, _nothing},
        {"/tv/remote-setup", "TvRemoteSetupScreen", Shell::Tv, false, _nothing},
        {"/tv/title/:id", "TvTitleScreen", Shell::Tv, false,
         [](const Params& p, RoutePage& page) {
             if (!_requireId(p, page, "id"))
                 return;
             page.args["play"] = _optionalInt(p.loc.query, "play");
             page.args["episode"] = _optionalInt(p.loc.query, "episode");
             page.key = p.address;
         }},
        {"/together", "TogetherLobbyScreen", Shell::None, false,
         [](const Params& p, RoutePage& page) {
             page.args["fromDate"] = _query(p.loc.query, "date") == QLatin1String("1");
             page.key = p.address;
         }},
        // Desktop shell
        {"/", "HomeScreen", Shell::Desktop, false, _nothing},
        {"/shows", "BrowseScreen", Shell::Desktop, false,
         [](const Params&, RoutePage& page) {
             page.args["kind"] = QStringLiteral("show");
             // Both rows use BrowseScreen, so fixed keys tell the shows page from the movies page.
             page.key = QStringLiteral("shows");
         }},
        {"/movies", "BrowseScreen", Shell::Desktop, false,
         [](const Params&, RoutePage& page) {
             page.args["kind"] = QStringLiteral("movie");
             page.key = QStringLiteral("movies");
         }},
        {"/downloads", "DownloadsScreen", Shell::Desktop, false, _nothing},
        {"/coming-up", "ScheduleScreen", Shell::Desktop, false, _nothing},
        {"/requests", "RequestsScreen", Shell::Desktop, false,
         [](const Params& p, RoutePage& page) {
             const bool has = p.loc.query.hasQueryItem("tab");
             const QString tab = _query(p.loc.query, "tab");
             // No tab gives an invalid QVariant, while "?tab=" gives an empty string; the key is
             // empty for both.
             page.args["tab"] = has ? QVariant(tab) : QVariant();
             page.key = tab;
         }},
        {"/list", "WatchlistScreen", Shell::Desktop, false, _nothing},
        {"/badges", "BadgesScreen", Shell::Desktop, false, _nothing},
        {"/scrapbook", "ScrapbookScreen", Shell::Desktop, false,
         [](const Params& p, RoutePage& page) {
             page.args["year"] = _optionalInt(p.loc.query, "year");
         }},
        {"/settings", "SettingsScreen", Shell::Desktop, false, _nothing},
        {"/settings/diagnostics", "DiagnosticsScreen", Shell::Desktop, false, _nothing},
        {"/trips", "TripsScreen", Shell::Desktop, false, _nothing},
        {"/trips/:id", "TripScreen", Shell::Desktop, false,
         [](const Params& p, RoutePage& page) {
             page.args["id"] = QVariant::fromValue<qint64>(_int(p.segments[0]).value_or(0));
             // The key is made from the segment's text, not the parsed id, so it differs even
             // between two segments that both fall back to 0.
             page.key = QStringLiteral("trip-") + p.segments[0];
         }},
        {"/profile", "ProfileScreen", Shell::Desktop, false, _nothing},
        {"/me", "MeScreen", Shell::Desktop, false, _nothing},
        {"/pad", "PhoneRemoteScreen", Shell::Desktop, false, _nothing},
        {"/people", "PeopleScreen", Shell::Desktop, false, _nothing},
        {"/search", "SearchScreen", Shell::Desktop, true,
         [](const Params& p, RoutePage& page) { page.args["q"] = _query(p.loc.query, "q"); }},
        {"/title/:id", "TitleScreen", Shell::Desktop, false,
         [](const Params& p, RoutePage& page) {
             if (!_requireId(p, page, "id"))
                 return;
             // Only the id goes into the key, so "/title/5" and "/title/5?play=1" share the key
             // "5".
             page.key = p.segments[0];
         }},
    };
    return routes;
}

// Whole-path match of a pattern; fills the ":name" segments in order.
bool _fits(const QString& pattern, const QString& path, QStringList& segments)
{
    // Both sides begin with a slash, so the first part is empty on each: "/title/5" splits into
    // "", "title" and "5".
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return false;
    // matchRoute reuses one list for all rows, and a row that failed halfway may have left
    // segments in it.
    segments.clear();
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            if (have[i].isEmpty())
                return false;
            // Decoded after the split, so an encoded slash stays inside its segment:
            // "/admin/a%2Fb" has the one segment "a/b". Fixed parts are compared undecoded.
            segments.push_back(QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    return true;
}

// Shell::None becomes an empty string.
QString _shellName(Shell s)
{
    switch (s) {
    case Shell::Desktop:
        return QStringLiteral("desktop");
    case Shell::Tv:
        return QStringLiteral("tv");
    case Shell::None:
        break;
    }
    return {};
}

} // namespace

QVariantMap RoutePage::toMap() const
{
    return {{QStringLiteral("screen"), screen}, {QStringLiteral("args"), args},
            {QStringLiteral("key"), key},       {QStringLiteral("instant"), instant},
            {QStringLiteral("shell"), shell},   {QStringLiteral("location"), location},
            {QStringLiteral("path"), path},     {QStringLiteral("notFound"), notFound},
            {QStringLiteral("uid"), uid}};
}

// Separates path and query and drops the fragment: "/title/5/?play=7#x" gives the path "/title/5"
// and the query "play=7". The path comes out non-empty, with no trailing slash except for the root
// itself.
Location Location::parse(const QString& address)
{
    Location loc;
    const qsizetype q = address.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? address : address.left(q);
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path = path.left(hash);
    // Covers an empty address as well as one that starts with its query, like "?q=x".
    if (path.isEmpty())
        path = QStringLiteral("/");
    // "/title/5/" and "/title/5" are one address.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    loc.path = path;
    if (q >= 0) {
        // Router locations use form encoding: "+" is a space.
        QString query = address.mid(q + 1);
        const qsizetype h = query.indexOf(QLatin1Char('#'));
        if (h >= 0)
            query = query.left(h);
        // Must happen before QUrlQuery reads the text, since that leaves "+" as it is. A real plus
        // arrives as "%2B" and is untouched here, so "a+b%2Bc" reads as "a b+c".
        query.replace(QLatin1Char('+'), QStringLiteral("%20"));
        loc.query = QUrlQuery(query);
    }
    return loc;
}

RoutePage matchRoute(const QString& address)
{
    const Location loc = Location::parse(address);
    RoutePage page;
    // The address as given, query included; it reaches the row functions as Params::address and
    // becomes the key of several pages.
    page.location = address.isEmpty() ? QStringLiteral("/") : address;
    page.path = loc.path;
    QStringList segments;
    for (const auto& route : _routes()) {
        if (!_fits(QString::fromLatin1(route.pattern), loc.path, segments))
            continue;
        page.screen = QString::fromLatin1(route.screen);
        page.shell = _shellName(route.shell);
        page.instant = route.instant;
        Params params{segments, loc, page.location};
        route.args(params, page);
        // A bad id ends the search instead of trying later rows. The page built below starts
        // empty, so the screen, shell and arguments already filled in do not leak into the
        // not-found page.
        if (page.notFound)
            break;
        return page;
    }
    RoutePage missing;
    missing.screen = QStringLiteral("NotFoundScreen");
    missing.location = page.location;
    missing.path = loc.path;
    missing.notFound = true;
    return missing;
}

// The rules that depend on TV mode. No value means only that these rules have nothing to say;
// redirectFor then goes on to its own.
std::optional<QString> tvRedirect(const QString& path, const RedirectInputs& in)
{
    // A locked TV shows who's watching (and adding someone) only, so
    // neither Home, a remote's "open" or "play" nor the player gets past.
    // Signed out there is nobody to unlock it for: the sign-in rules hold.
    if (in.tvActive && in.tvLocked && in.signedIn) {
        if (path != QLatin1String("/tv") && path != QLatin1String("/tv/add"))
            return QStringLiteral("/tv");
        return std::nullopt;
    }
    // An unlocked, signed-in TV swaps the admin, people, root and login addresses for its own
    // home: "/admin/logs" goes to "/tv/home". Others, such as "/play/5", are left alone.
    if (in.tvActive && in.signedIn) {
        if (path.startsWith(QLatin1String("/admin")) || path == QLatin1String("/people") ||
            path == QLatin1String("/") || path == QLatin1String("/login"))
            return QStringLiteral("/tv/home");
        return std::nullopt;
    }
    if (in.tvActive && !in.signedIn) {
        // With couch profiles a signed-out TV goes to the profile choice, even from "/login".
        // Without them there is no answer here, and redirectFor sends addresses outside "/tv" to
        // "/login".
        if (path != QLatin1String("/tv") && path != QLatin1String("/tv/add") && in.couchProfiles)
            return QStringLiteral("/tv");
        return std::nullopt;
    }
    // Outside TV mode the TV addresses are closed, whether signed in or not.
    if (path.startsWith(QLatin1String("/tv")))
        return in.signedIn ? QStringLiteral("/") : QStringLiteral("/login");
    return std::nullopt;
}

// Returns the address to go to instead, or no value to stay. The order of the checks decides which
// rule wins. Each target is an address that the same inputs leave alone, so following a redirect
// settles after one step; a new rule has to keep that.
std::optional<QString> redirectFor(const QString& path, const RedirectInputs& in)
{
    if (auto tv = tvRedirect(path, in)) {
        if (*tv != path)
            return tv;
        return std::nullopt;
    }
    // TV addresses on an active TV are settled by tvRedirect; without this exit the sign-in rule
    // would take a signed-out "/tv" to "/login".
    if (in.tvActive && path.startsWith(QLatin1String("/tv")))
        return std::nullopt;
    // While busy the sign-in rules wait, but the TV rules above have already been applied.
    if (in.busy)
        return std::nullopt;
    // Must come before the sign-in check, as setup is open to someone who is signed out.
    if (path == QLatin1String("/setup"))
        return std::nullopt;
    if (!in.signedIn && path != QLatin1String("/login"))
        return QStringLiteral("/login");
    // Someone signed in has no use for the login page: they go to the welcome page if welcomeFrom
    // is set, otherwise home.
    if (in.signedIn && path == QLatin1String("/login"))
        return in.welcomeFrom ? QStringLiteral("/welcome") : QStringLiteral("/");
    return std::nullopt;
}

} // namespace ombla

#include "moc_route_table.cpp"
