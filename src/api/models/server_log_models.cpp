/*
 * Reads pages of log lines and app reports from JSON, and prints a log line as text. Where a
 * reader yields nothing, a default stands in, so an incomplete entry is still shown. Entry and
 * report times are brought to UTC or replaced by the reading moment, whereas a page's oldest time
 * stays optional.
 */
#include "api/models/server_log_models.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ombla::models {

using reading::Fields;

namespace {

// Reading the same answer twice can give different times when it carries none, and so records that
// compare unequal.
QDateTime _utcOrNow(const std::optional<QDateTime>& t)
{
    return t ? t->toUTC() : readingMomentUtc();
}

QString _printed(const Json& v)
{
    // Null has its own branch so that a field holding it prints as key=null.
    if (v.is_null())
        return QStringLiteral("null");
    // Strings unchanged; numbers, booleans, lists and objects as compact JSON.
    return reading::printedText(v).value_or(QString());
}

} // namespace

ServerLogEntry ServerLogEntry::fromJson(const Json& object)
{
    const Fields f(object);
    ServerLogEntry e;
    e.seq = f.whole("seq").value_or(0);
    e.time = _utcOrNow(f.dateTime("time"));
    e.level = f.nonEmptyText("level").value_or(QStringLiteral("info"));
    e.component = f.nonEmptyText("component").value_or(QStringLiteral("server"));
    e.msg = f.text("msg").value_or(QString());
    e.fields = reading::object(f["fields"]);
    return e;
}

QString ServerLogEntry::text() const
{
    QString out = writing::utcIsoText(time);
    // QString::toUpper uses Unicode case tables, never the user's locale.
    out += u' ';
    // Padding to five keeps the columns aligned: "warn" becomes "WARN ", and a longer level is
    // kept whole, not cut.
    out += level.toUpper().leftJustified(5, u' ');
    out += QStringLiteral(" [") + component + QStringLiteral("] ") + msg;
    std::vector<std::string> keys;
    // The member is public and may hold something other than an object, on which at() below would
    // throw; the key list then stays empty and no fields are printed.
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items())
            keys.push_back(key);
    }
    // Byte order of UTF-8 keys is the order of their code points.
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
        out += u' ';
        out += QString::fromStdString(key);
        out += u'=';
        out += _printed(fields.at(key));
    }
    return out;
}

ServerLogPage ServerLogPage::fromJson(const Json& object)
{
    const Fields f(object);
    ServerLogPage p;
    p.items = f.records<ServerLogEntry>("items");
    p.cursor = f.whole("cursor").value_or(0);
    p.hasMore = f.flag("has_more");
    p.oldest = f.dateTime("oldest");
    p.level = f.nonEmptyText("level").value_or(QStringLiteral("info"));
    p.components = f.texts("components");
    p.file = f.flag("file");
    return p;
}

ServerLogPage ServerLogPage::withItems(QList<ServerLogEntry> lines) const
{
    // The copy keeps this page's cursor, hasMore and oldest, even when the new lines reach further
    // back.
    ServerLogPage p = *this;
    p.items = std::move(lines);
    return p;
}

LogReport LogReport::fromJson(const Json& object)
{
    const Fields f(object);
    LogReport r;
    r.id = f.whole("id").value_or(0);
    r.user = f.record<User>("user");
    r.deviceName = f.nonEmptyText("device_name");
    r.note = f.text("note").value_or(QString());
    r.size = f.whole("size").value_or(0);
    r.appVersion = f.nonEmptyText("app_version").value_or(QString());
    r.platform = f.nonEmptyText("platform").value_or(QString());
    r.fileName = f.nonEmptyText("file_name").value_or(QString());
    r.createdAt = _utcOrNow(f.dateTime("created_at"));
    return r;
}

} // namespace ombla::models

#include "moc_server_log_models.cpp"
