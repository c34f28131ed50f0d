/*
 * Strips user data from crash events and breadcrumbs while keeping what is needed to group and
 * read a report. Whole JSON values come in through event and breadcrumb, which build a new value
 * rather than edit the given one; walk picks the treatment of a string by the key it stands under.
 * Strings without a special key go through text, which first replaces values the app knows and
 * then runs a fixed chain of patterns. The order of that chain matters, since later patterns see
 * the placeholders that earlier ones left.
 */
#include "core/crash_scrubber.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace ombla {

using json::member;
using json::qstr;
using json::str;

namespace {

using Re = QRegularExpression;
constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption;

// Strings under these keys pass through walk unaltered, since a stack trace without its symbols
// and addresses is useless. Only strings are exempt: an object under "mechanism" is still walked.
const QSet<QString>& keptKeys()
{
    static const QSet<QString> keys = {
        "function",
        "module",
        "package",
        "symbol",
        "instruction_addr",
        "image_addr",
        "symbol_addr",
        "addr_mode",
        "debug_id",
        "code_id",
        "arch",
        "image_size",
        "image_vmaddr",
        "type",
        "handled",
        "synthetic",
        "in_app",
        "lineno",
        "colno",
        "platform",
        "native",
        "is_exception_group",
        "exception_id",
        "parent_id",
        "source",
        "id",
        "crashed",
        "current",
        "main",
        "build_type",
        "mechanism",
    };
    return keys;
}

const QSet<QString>& pathKeys()
{
    static const QSet<QString> keys = {"abs_path", "filename", "code_file", "debug_file",
                                       "image_path"};
    return keys;
}

// When walk copies an object, members with these names are left out together with everything below
// them.
const QSet<QString>& droppedKeys()
{
    static const QSet<QString> keys = {
        "vars",         "context_line", "pre_context", "post_context", "ip_address",
        "email",        "username",     "user",        "cookies",      "headers",
        "query_string", "data_body",    "server_name", "hostname",     "host",
    };
    return keys;
}

// Event members that carry no user data and must reach the service as they
// are, or it cannot group and symbolicate the report.
const QSet<QString>& copiedEventKeys()
{
    static const QSet<QString> keys = {"event_id",    "timestamp", "platform",    "level",
                                       "release",     "dist",      "environment", "sdk",
                                       "fingerprint", "type",      "modules"};
    return keys;
}

// Dotted names that end in one of these are file names, not hosts. "qml"
// and "cpp" are the sources our own stack frames name.
const QSet<QString>& fileExtensions()
{
    static const QSet<QString> ext = {
        "qml",   "dll",       "so",   "dylib", "exe",   "json",  "mkv",  "mp4",  "m4v",    "avi",
        "mov",   "webm",      "ts",   "srt",   "vtt",   "ass",   "ssa",  "sub",  "idx",    "jpg",
        "jpeg",  "png",       "webp", "gif",   "txt",   "log",   "js",   "html", "yaml",   "yml",
        "plist", "framework", "app",  "zip",   "dmg",   "tmp",   "part", "db",   "sqlite", "pdb",
        "dsym",  "cc",        "cpp",  "h",     "mm",    "swift", "ogg",  "opus", "mp3",    "wav",
        "aac",   "flac",      "nfo",  "lock",  "token", "toml",  "xml",  "svg",  "ico",    "icns",
        "msix",  "pkg",       "bin",  "dat",   "ttf",   "otf",
    };
    return ext;
}

// Goes over the input once, joining the untouched stretches with what the callback returns for
// each match. Inserted text is not searched again in the same pass, so a replacement that fits its
// own pattern cannot loop.
QString replaceEach(const QString& s, const Re& re,
                    const std::function<QString(const QRegularExpressionMatch&)>& with)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    bool any = false;
    while (it.hasNext()) {
        const auto m = it.next();
        any = true;
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += with(m);
        last = m.capturedEnd();
    }
    if (!any)
        return s;
    out += QStringView(s).mid(last);
    return out;
}

QString replaceAll(const QString& s, const Re& re, const QString& with)
{
    return replaceEach(s, re, [&](const QRegularExpressionMatch&) { return with; });
}

struct Patterns
{
    Re url{R"re(\b(?:https?|wss?|ftp|rtsp|smb|afp|nfs)://[^\s'"<>)\]]+)re", kAnyCase};
    Re fileUrl{R"re(\bfile://[^'"\n\r]*)re"};
    Re jwt{R"re(\beyJ[\w-]+\.[\w-]+\.[\w-]+)re"};
    Re auth{R"re(\b(Bearer|Token|Basic)\s+[^\s,;]+)re", kAnyCase};
    Re secretParam{
        R"re(\b(token|access_token|refresh_token|password|passwd|secret|api_key|apikey|key|auth|sig|signature|code|session)=[^\s&'"]+)re",
        kAnyCase};
    Re email{R"re([\w.+-]+@[\w-]+(?:\.[\w-]+)+)re"};
    Re query{R"re(\?[^\s'"#]*=[^\s'"#]*)re"};
    // The path patterns from here on mostly run to a quote, line end, comma or semicolon, because
    // folder names may hold spaces. "cannot open /Users/x/a b.txt, code 5" becomes "cannot open
    // <path>, code 5"; without the comma the rest of the line would go too.
    Re uncPath{R"re(\\\\[^\s\\'"]+\\[^'"\n\r,;]*)re"};
    Re winPath{R"re(\b[A-Za-z]:[\\/][^'"\n\r,;]*)re"};
    Re homePath{R"re((?<![\w.])~[\\/][^'"\n\r,;]*)re"};
    Re apiPath{R"re((?<![\w.:>~/\])-])/api/[^\s'"<>]*)re"};
    // The lookbehind keeps this off addresses that are already reduced: in
    // "<server>/api/items/{id}" each slash follows ">" or a word character, so no path starts
    // there.
    Re unixPath{R"re((?<![\w.:>~/\])}<-])/[^\s'"/<>]+/[^'"\n\r,;]*)re"};
    Re ipv4{R"re(\b\d{1,3}(?:\.\d{1,3}){3}(?::\d+)?\b)re"};
    // Three forms: the address written out, one shortened with "::" after at least one group, and
    // "::1". The first needs five or more groups ending in a colon, so a time like "12:30:45" is
    // left alone.
    Re ipv6{
        R"re((?<![\w:])(?:[0-9a-fA-F]{1,4}:){5,7}[0-9a-fA-F]{1,4}(?![\w:])|(?<![\w:])(?:[0-9a-fA-F]{1,4}:){1,6}:(?:[0-9a-fA-F]{1,4}:?){0,6}(?![\w:])|(?<![\w:])::1(?![\w:]))re"};
    // Group 1 is the last label, which text looks up among the file extensions to tell a host from
    // a file name.
    Re host{R"re(\b(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+([a-z]{2,24})\b(?::\d+)?)re"};
    // Group 1 is an optional word such as "type" before the quote, group 2 the quoted part with
    // its marks, and groups 3 and 4 the inside of single and double quotes.
    Re quoted{
        R"re((\b(?:type|method|getter|setter|class|Class|function|member|field|operator|library|parameter|constructor|enum|Instance of|extension)\s+)?('([^'\n]*)'|"([^"\n]*)"))re"};
    Re longToken{R"re(\b[A-Za-z0-9_\-]{32,}\b)re"};
    Re placeholders{R"re(^(?:<server>|<path>|<redacted>|<email>|<token>)(?:[/\w{}.-]*)$)re"};
    Re schemeAuthority{R"re(^[a-zA-Z][\w+.-]*://[^/?#]*)re"};
    Re queryOrFragment{R"re([?#])re"};
    Re plainSegment{R"re(^[a-z][a-z_-]{0,31}$)re"};
    Re slashes{R"re([\\/])re"};
};

const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

} // namespace

CrashScrubber::CrashScrubber(KnownValues knownValues) : m_knownValues(std::move(knownValues)) {}

// Also true for a placeholder with a plain tail, such as "<server>/api/items/{id}", but not when a
// space follows it.
bool CrashScrubber::isPlaceholderOnly(const QString& s)
{
    return patterns().placeholders.match(s).hasMatch();
}

// Reduces an address to the shape of its path: scheme, host, query and fragment go, and a segment
// that is not a short lower-case word becomes "{id}". "/api/items/42?page=2" gives
// "/api/items/{id}", and "Items" would become "{id}" as well. Its own output comes back unchanged,
// so applying it twice does no harm.
QString CrashScrubber::urlPath(const QString& input)
{
    const auto& p = patterns();
    QString s = input.trimmed();
    const auto head = p.schemeAuthority.match(s);
    if (head.hasMatch())
        s = s.mid(head.capturedEnd());
    const qsizetype cut = s.indexOf(p.queryOrFragment);
    if (cut >= 0)
        s = s.left(cut);
    if (s.isEmpty())
        return {};
    QStringList segments = s.split(QLatin1Char('/'));
    // Empty segments stay as they are, which preserves the leading slash when the parts are joined
    // again.
    for (QString& segment : segments) {
        if (!segment.isEmpty() && !p.plainSegment.match(segment).hasMatch())
            segment = QStringLiteral("{id}");
    }
    return segments.join(QLatin1Char('/'));
}

QString CrashScrubber::pathOnly(const QString& s)
{
    // Resource locations of our own QML and of Qt's modules say which file
    // failed without saying where anything is installed.
    if (s.startsWith(QLatin1String("qrc:")))
        return s;
    if (!s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\')))
        return s;
    // "/opt/app/main.qml" gives "<path>/main.qml"; a path that ends in a slash has an empty last
    // part and gives just "<path>".
    const QString last = s.split(patterns().slashes).last();
    return last.isEmpty() ? QStringLiteral("<path>") : QStringLiteral("<path>/") + last;
}

QString CrashScrubber::text(const QString& input) const
{
    if (input.isEmpty())
        return input;
    QString s = input;

    if (m_knownValues) {
        // Asked for on every call, so values that become known after construction are covered too.
        std::vector<KnownValue> known = m_knownValues();
        // Very short values would hit ordinary text everywhere, and an empty one would match
        // between characters.
        known.erase(std::remove_if(known.begin(), known.end(),
                                   [](const KnownValue& k) { return k.value.size() < 3; }),
                    known.end());
        // Longest first: with "media" and "media box" both known, replacing "media" first would
        // leave " box" behind and the longer value would no longer be found.
        std::stable_sort(known.begin(), known.end(), [](const KnownValue& a, const KnownValue& b) {
            return a.value.size() > b.value.size();
        });
        for (const KnownValue& k : known) {
            // Escaping makes dots and brackets in the value literal, and the lookarounds demand
            // whole words: "box" is not replaced inside "boxes".
            const Re re(QStringLiteral("(?<![\\w])") + Re::escape(k.value) +
                            QStringLiteral("(?![\\w])"),
                        kAnyCase);
            s = replaceAll(s, re, k.replacement);
        }
    }

    const auto& p = patterns();
    // Full addresses are handled while they are still whole. If the host pattern came first, it
    // would take out the host alone and leave the identifiers in the path.
    s = replaceEach(s, p.url, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("<server>") + urlPath(m.captured(0));
    });
    s = replaceAll(s, p.fileUrl, QStringLiteral("<path>"));
    s = replaceAll(s, p.jwt, QStringLiteral("<token>"));
    // The scheme word is kept, so "Basic abc" becomes "Basic <token>" and the report still shows
    // which kind of login was used.
    s = replaceEach(s, p.auth, [](const QRegularExpressionMatch& m) {
        return m.captured(1) + QStringLiteral(" <token>");
    });
    s = replaceEach(s, p.secretParam, [](const QRegularExpressionMatch& m) {
        return m.captured(1) + QStringLiteral("=<redacted>");
    });
    // Has to run before the host pattern, which would otherwise replace only the part after the
    // "@" and leave the user's name standing.
    s = replaceAll(s, p.email, QStringLiteral("<email>"));
    s = replaceAll(s, p.query, QString());
    s = replaceAll(s, p.uncPath, QStringLiteral("<path>"));
    s = replaceAll(s, p.winPath, QStringLiteral("<path>"));
    s = replaceAll(s, p.homePath, QStringLiteral("<path>"));
    s = replaceEach(s, p.apiPath,
                    [](const QRegularExpressionMatch& m) { return urlPath(m.captured(0)); });
    s = replaceAll(s, p.unixPath, QStringLiteral("<path>"));
    s = replaceAll(s, p.ipv4, QStringLiteral("<server>"));
    s = replaceAll(s, p.ipv6, QStringLiteral("<server>"));
    // "main.qml" stays because its last label is a known extension; a dotted name with any other
    // ending is taken for a host, with its port if it has one.
    s = replaceEach(s, p.host, [](const QRegularExpressionMatch& m) {
        return fileExtensions().contains(m.captured(1)) ? m.captured(0)
                                                        : QStringLiteral("<server>");
    });
    s = replaceEach(s, p.quoted, [](const QRegularExpressionMatch& m) {
        // A quoted name after a word like "type" or "method" is part of the error's own wording
        // and tells what failed, so it stays.
        if (m.capturedLength(1) > 0)
            return m.captured(0);
        const bool single = m.captured(2).startsWith(QLatin1Char('\''));
        const QString inner = single ? m.captured(3) : m.captured(4);
        // Text that earlier steps already reduced is more useful than a bare "<redacted>", and an
        // empty pair of quotes hides nothing.
        if (inner.isEmpty() || isPlaceholderOnly(inner))
            return m.captured(0);
        const QChar quote = m.captured(2).at(0);
        return QString(quote) + QStringLiteral("<redacted>") + quote;
    });
    // Comes last as a catch-all for long unbroken runs, 32 characters or more, that no earlier
    // pattern recognised.
    s = replaceAll(s, p.longToken, QStringLiteral("<token>"));
    return s;
}

// Copies a value recursively; key is the name of the member it came from. A string is kept, cut to
// its file name, reduced as an address or scrubbed as text, in that order of precedence.
Json CrashScrubber::walk(const Json& value, const QString& key) const
{
    if (value.is_string()) {
        const QString s = qstr(value.get<std::string>());
        if (keptKeys().contains(key))
            return value;
        if (pathKeys().contains(key))
            return str(pathOnly(s));
        if (key == QLatin1String("url"))
            return str(urlPath(s));
        return str(text(s));
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString k = qstr(it.key());
            if (droppedKeys().contains(k))
                continue;
            out[it.key()] = walk(it.value(), k);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        // Items inherit the key of their array, so a list of strings under "filename" is treated
        // like a single file name.
        for (const Json& item : value)
            out.push_back(walk(item, key));
        return out;
    }
    // Numbers, booleans and null hold no text to scrub and pass as they are.
    return value;
}

// Data of one breadcrumb has its own rules: navigation and request addresses are reduced to their
// path shape, queries and fragments are left out, and the remaining members go through walk.
Json CrashScrubber::crumbData(const Json& map) const
{
    Json out = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString k = qstr(it.key());
        const Json& v = it.value();
        if (k == "method" || k == "status_code" || k == "reason" || k == "duration") {
            out[it.key()] = v.is_string() ? Json(str(text(qstr(v.get<std::string>())))) : v;
        } else if (k == "url" || k == "from" || k == "to") {
            // An address member that is not a string is left out, since there is no path to
            // reduce.
            if (v.is_string())
                out[it.key()] = str(urlPath(qstr(v.get<std::string>())));
        } else if (k == "http.query" || k == "http.fragment" || k == "query" || k == "fragment") {
            continue;
        } else {
            out[it.key()] = walk(v, k);
        }
    }
    return out;
}

std::optional<Json> CrashScrubber::crumbJson(const Json& map) const
{
    // Captured console output can hold anything, so such a crumb is dropped whole instead of
    // scrubbed.
    const Json& category = member(map, "category");
    if (category == "console" || category == "print")
        return std::nullopt;
    Json out = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString k = qstr(it.key());
        // These four are copied unscrubbed, so whoever makes a crumb must keep user data out of
        // them.
        if (k == "timestamp" || k == "level" || k == "type" || k == "category") {
            out[it.key()] = it.value();
        } else if (k == "data") {
            // Data that is not an object is dropped, because crumbData decides by member names.
            if (it.value().is_object())
                out[it.key()] = crumbData(it.value());
        } else {
            out[it.key()] = walk(it.value(), k);
        }
    }
    return out;
}

std::optional<Json> CrashScrubber::breadcrumb(const std::optional<Json>& crumb) const
{
    if (!crumb || !crumb->is_object())
        return std::nullopt;
    return crumbJson(*crumb);
}

Json CrashScrubber::event(const Json& event) const
{
    // The event hook in crash reporting catches this and drops the event.
    if (!event.is_object())
        throw std::invalid_argument("a crash event must be a JSON object");
    Json out = Json::object();
    for (auto it = event.begin(); it != event.end(); ++it) {
        const QString k = qstr(it.key());
        // Breadcrumbs are skipped here because walk does not know their rules; they are rebuilt
        // below through crumbJson.
        if (k == "user" || k == "request" || k == "server_name" || k == "breadcrumbs")
            continue;
        if (copiedEventKeys().contains(k))
            out[it.key()] = it.value();
        else
            out[it.key()] = walk(it.value(), k);
    }
    // Entries that are not objects or that crumbJson rejects are left out, so the list can become
    // shorter or empty; their order is kept.
    const Json& crumbs = member(event, "breadcrumbs");
    if (crumbs.is_array()) {
        Json list = Json::array();
        for (const Json& crumb : crumbs) {
            if (!crumb.is_object())
                continue;
            if (auto kept = crumbJson(crumb))
                list.push_back(std::move(*kept));
        }
        out["breadcrumbs"] = std::move(list);
    }
    // Works on the scrubbed copy. A device name is often chosen by its owner and fits no pattern
    // in text, and a time zone hints at the user's location, so both are removed by name.
    if (out.contains("contexts") && out["contexts"].is_object()) {
        Json& contexts = out["contexts"];
        if (contexts.contains("device") && contexts["device"].is_object())
            contexts["device"].erase("name");
        if (contexts.contains("culture") && contexts["culture"].is_object())
            contexts["culture"].erase("timezone");
        contexts.erase("user");
    }
    return out;
}

} // namespace ombla
