// The record side of the log: levels, the line format, time texts and
// redaction. Everything here is pure, so the file reader may run it on a
// worker thread.
#include "core/app_log.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <cmath>

namespace ombla {

namespace {

// Rounds toward negative infinity where C++ division truncates toward zero: -1 over 1000 gives -1
// here, not 0. Times before 1970 depend on it, as the remainder taken from this quotient then
// stays in 0..b-1 for a positive b.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// classic era-based conversion); exact for every 64-bit day count we meet.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month arithmetic below free of leap-year cases.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Day of the year counted from 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5
    // = 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Undoes daysFromCivil by the same steps in reverse, so the shift and the March-based year must
// stay the same in both.
void civilFromDays(qint64 z, qint64& y, int& m, int& d)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes out the leap days before dividing, so the result stays in 0..399. On the era's last
    // day, 146096, the sum is 146096 - 100 + 4 - 1 = 145999 and gives 399; without the last term
    // it would be 146000 and give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next civil year; the year below is raised for them.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the haystack is folded to lower case, so the needle must already be in lower case or it
// cannot match its capitals.
bool containsAsciiNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size())
        return false;
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && asciiLower(haystack[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// The secret-key pattern (password|passwd|secret|token|api[-_]?key|apikey|
// authorization|cookie|credential|private[-_]?key), searched anywhere in a
// key without regard to case, spelled out as plain substrings: keys are
// checked for every field of every record and a scan is far cheaper than a
// regex. The hyphenated forms cover header names such as X-Api-Key.
bool isSecretKey(std::string_view key)
{
    // Kept in lower case, as containsAsciiNoCase needs. These are substrings, so a key such as
    // "tokenCount" counts as secret too.
    static constexpr std::array<std::string_view, 13> needles{
        "password",    "passwd",      "secret",        "token",  "api_key",
        "api-key",     "apikey",      "authorization", "cookie", "credential",
        "private_key", "private-key", "privatekey"};
    for (auto needle : needles) {
        if (containsAsciiNoCase(key, needle))
            return true;
    }
    return false;
}

// Group 1 holds the word and the space after it, which the replacement puts back, so the text
// still shows that a bearer value stood there. Compiled once, on first use.
const QRegularExpression& bearerPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((bearer\s+)[A-Za-z0-9._~+/=-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The name must follow "?" or "&", and the value ends at "&", white space or a double quote:
// "?token=abc&x=1" becomes "?token=[redacted]&x=1".
const QRegularExpression& queryPattern()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(([?&](?:token|access_token|api_key|apikey|key|secret|password|code)=)[^&\s"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A bearer match needs the word "bearer" and a query match an "="; most
// texts have neither and skip the regex engine entirely.
bool mayHoldSecret(std::string_view text)
{
    // Must let through whatever either pattern can match: a new pattern that needs neither "=" nor
    // "bearer" would never run unless this test is widened, along with its twin in the QString
    // redactText.
    return text.find('=') != std::string_view::npos || containsAsciiNoCase(text, "bearer");
}

// Walks the whole tree. A secret key loses its entire value, nested objects and arrays included;
// under other keys the walk goes on and strings are searched for secrets in their text.
void redactInPlace(Json& value)
{
    if (value.is_string()) {
        auto& s = value.get_ref<std::string&>();
        if (mayHoldSecret(s))
            s = redactText(s);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(it.key()))
                it.value() = "[redacted]";
            else
                redactInPlace(it.value());
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            redactInPlace(item);
    }
}

// The text of a member as the reader takes it: a string's own text, any
// other value's JSON text; null and absent give nothing.
std::optional<QString> memberText(const Json& obj, const char* key)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get_ref<const std::string&>());
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw.
    return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Reads exactly n ASCII digits at s[i...].
bool readDigits(std::string_view s, std::size_t& i, int n, int& out)
{
    // The length is checked before any character is read, and i and out change only on success.
    if (i + static_cast<std::size_t>(n) > s.size())
        return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const char c = s[i + static_cast<std::size_t>(k)];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    i += static_cast<std::size_t>(n);
    out = v;
    return true;
}

} // namespace

// ---- LogLevel --------------------------------------------------------------

namespace logLevel {

QString name(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("debug");
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Warn:
        return QStringLiteral("warn");
    case LogLevel::Error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the four enumerators, which reads as "info".
    return QStringLiteral("info");
}

QString label(LogLevel level)
{
    // Padded to five characters, the length of "DEBUG" and "ERROR", so the text after the level
    // lines up.
    return name(level).toUpper().leftJustified(5, QLatin1Char(' '));
}

// The match is exact, case included: "WARN" is not "warn" and falls back to Info like any unknown
// text.
LogLevel parse(const QString& value)
{
    for (auto level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error}) {
        if (value == name(level))
            return level;
    }
    return LogLevel::Info;
}

LogLevel parse(const Json& value)
{
    if (!value.is_string())
        return LogLevel::Info;
    return parse(QString::fromStdString(value.get_ref<const std::string&>()));
}

} // namespace logLevel

// ---- time texts ------------------------------------------------------------

std::string formatLogTime(qint64 timeUs)
{
    // Floor division keeps micros in 0..999999 and sod in 0..86399 before 1970 too: -1 gives secs
    // -1, micros 999999, days -1 and sod 86399, so 1969-12-31T23:59:59.999999Z.
    const qint64 secs = floorDiv(timeUs, 1'000'000);
    const int micros = static_cast<int>(timeUs - secs * 1'000'000);
    const qint64 days = floorDiv(secs, 86400);
    const int sod = static_cast<int>(secs - days * 86400);
    qint64 y = 0;
    int m = 0;
    int d = 0;
    civilFromDays(days, y, m, d);
    // Written digit by digit: every record pays for this text.
    char buf[48];
    char* p = buf;
    // Fills the field from its last digit backwards, with leading zeros. The value must not be
    // negative, and digits beyond the width are dropped.
    auto put = [&p](qint64 v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        p += width;
    };
    if (y >= 0 && y <= 9999) {
        put(y, 4);
    } else { // ISO 8601 expanded years keep far-off clocks readable
        *p++ = y < 0 ? '-' : '+';
        // Six digits are enough: 64-bit microseconds reach less than 300,000 years either side of
        // 1970.
        put(y < 0 ? -y : y, 6);
    }
    *p++ = '-';
    put(m, 2);
    *p++ = '-';
    put(d, 2);
    *p++ = 'T';
    put(sod / 3600, 2);
    *p++ = ':';
    put(sod / 60 % 60, 2);
    *p++ = ':';
    put(sod % 60, 2);
    *p++ = '.';
    // Whole milliseconds take three digits and anything finer takes six: 120000 prints as .120 and
    // 120500 as .120500.
    if (micros % 1000 == 0)
        put(micros / 1000, 3);
    else
        put(micros, 6);
    *p++ = 'Z';
    return std::string(buf, static_cast<std::size_t>(p - buf));
}

// Reads left to right with i as the cursor: a date, then optionally a time with optional seconds
// and fraction, then an optional offset. The result is in microseconds since the epoch, and none
// for any text that does not fit entirely.
std::optional<qint64> parseLogTime(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    std::size_t i = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    qint64 micros = 0;
    // Each separator test also steps past the character, and the bounds test before it must come
    // first, since indexing a string_view is unchecked.
    if (!readDigits(s, i, 4, year) || i >= s.size() || s[i++] != '-' ||
        !readDigits(s, i, 2, month) || i >= s.size() || s[i++] != '-' || !readDigits(s, i, 2, day))
        return std::nullopt;
    // A date alone is accepted and leaves the time at midnight.
    if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
        ++i;
        if (!readDigits(s, i, 2, hour) || i >= s.size() || s[i++] != ':' ||
            !readDigits(s, i, 2, minute))
            return std::nullopt;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!readDigits(s, i, 2, second))
                return std::nullopt;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                const std::size_t start = i;
                // The weight of the first fraction digit in microseconds: ".5" adds 5 * 100000.
                // Integer division brings the weight to 0 after six digits, so further digits are
                // read but add nothing.
                qint64 scale = 100'000;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    // Digits past the sixth are below our resolution.
                    micros += (s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
                if (i == start)
                    return std::nullopt;
            }
        }
    }
    // Empty means no offset was given and the time is local, which differs from an offset of 0,
    // meaning UTC.
    std::optional<int> offsetSec;
    if (i < s.size()) {
        if (s[i] == 'Z' || s[i] == 'z') {
            offsetSec = 0;
            ++i;
        } else if (s[i] == '+' || s[i] == '-') {
            const int sign = s[i] == '-' ? -1 : 1;
            ++i;
            int oh = 0, om = 0;
            if (!readDigits(s, i, 2, oh))
                return std::nullopt;
            const bool colon = i < s.size() && s[i] == ':';
            if (colon)
                ++i;
            // Minutes may be left out only when the text ends after the hours: "+02", "+0200" and
            // "+02:00" pass, "+02:" does not.
            if ((colon || i < s.size()) && !readDigits(s, i, 2, om))
                return std::nullopt;
            if (oh > 23 || om > 59)
                return std::nullopt;
            offsetSec = sign * (oh * 3600 + om * 60);
        }
    }
    if (i != s.size())
        return std::nullopt;
    // The ranges must be checked before the conversion, because daysFromCivil would quietly carry
    // 30 February over into March.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    if (offsetSec) {
        // The offset is subtracted to reach UTC: 12:00+02:00 gives 43200 - 7200 = 36000 seconds
        // into the day, which is 10:00.
        const qint64 secs = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
                            second - *offsetSec;
        return secs * 1'000'000 + micros;
    }
    // No offset: a local time, as the ISO rules read it.
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    // The local time was built from whole seconds, so the fraction is added here.
    return local.toMSecsSinceEpoch() * 1000 + micros;
}

// ---- redaction -------------------------------------------------------------

QString redactText(const QString& text)
{
    // The same test as mayHoldSecret, made on the QString to avoid a conversion.
    if (!text.contains(QLatin1Char('=')) &&
        !text.contains(QLatin1String("bearer"), Qt::CaseInsensitive))
        return text;
    QString out = text;
    out.replace(bearerPattern(), QStringLiteral("\\1[redacted]"));
    out.replace(queryPattern(), QStringLiteral("\\1[redacted]"));
    return out;
}

std::string redactText(const std::string& text)
{
    if (!mayHoldSecret(text))
        return text;
    return redactText(QString::fromStdString(text)).toStdString();
}

Json redactFields(const Json& fields)
{
    Json out = fields;
    redactInPlace(out);
    return out;
}

namespace detail {
// Used by the log itself, which owns its fields and redacts them in place.
void redactFieldsInPlace(Json& fields)
{
    redactInPlace(fields);
}
} // namespace detail

// ---- LogRecord -------------------------------------------------------------

QDateTime LogRecord::time() const
{
    // Floors to milliseconds, so a time of -1 microsecond becomes -1 ms and stays before the
    // epoch.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(timeUs, 1000), Qt::UTC);
}

Json LogRecord::toJson() const
{
    Json out = Json::object();
    out["time"] = formatLogTime(timeUs);
    out["level"] = logLevel::name(level).toStdString();
    out["component"] = component.toStdString();
    out["msg"] = msg.toStdString();
    // Empty fields are left out of the line; fromJsonLine gives an empty object back for them.
    if (fields.is_object() && !fields.empty())
        out["fields"] = fields;
    return out;
}

std::optional<LogRecord> LogRecord::fromJsonLine(std::string_view utf8)
{
    try {
        // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
        const Json obj = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
        if (obj.is_discarded() || !obj.is_object())
            return std::nullopt;
        auto timeIt = obj.find("time");
        if (timeIt == obj.end())
            return std::nullopt;
        // A time that is not a string is tried as its JSON text; a number such as 1700000000 then
        // fails at the first hyphen.
        const std::string timeText =
            timeIt->is_string() ? timeIt->get<std::string>()
                                : timeIt->dump(-1, ' ', false, Json::error_handler_t::replace);
        const auto us = parseLogTime(timeText);
        if (!us)
            return std::nullopt;
        LogRecord record;
        record.timeUs = *us;
        auto levelIt = obj.find("level");
        // An absent level is passed as null, which parse reads as Info.
        record.level = logLevel::parse(levelIt == obj.end() ? Json() : *levelIt);
        record.component = memberText(obj, "component").value_or(QStringLiteral("app"));
        record.msg = memberText(obj, "msg").value_or(QString());
        auto fieldsIt = obj.find("fields");
        // Fields of any other type are replaced, so a record read here has an object in fields.
        record.fields =
            (fieldsIt != obj.end() && fieldsIt->is_object()) ? *fieldsIt : Json::object();
        return record;
    } catch (...) {
        // Whatever is thrown while reading counts as an unreadable line, so callers have one
        // failure to handle.
        return std::nullopt;
    }
}

std::optional<LogRecord> LogRecord::fromJsonLine(const QString& text)
{
    // Held in a local because the view passed on points into its bytes.
    const QByteArray utf8 = text.toUtf8();
    return fromJsonLine(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString LogRecord::line() const
{
    QString out = QString::fromStdString(formatLogTime(timeUs));
    out += QLatin1Char(' ');
    out += logLevel::label(level);
    out += QLatin1String(" [");
    out += component;
    out += QLatin1String("] ");
    out += msg;
    if (!fields.is_object())
        return out;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const Json& v = it.value();
        QString text;
        // Fixed at three decimals, so 0.5 shows as 0.500; integers go through dump unchanged.
        if (v.is_number_float())
            text = QString::number(v.get<double>(), 'f', 3);
        else if (v.is_string())
            text = QString::fromStdString(v.get_ref<const std::string&>());
        else
            text = QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
        // A text with a space is written as a quoted JSON string, so that it still reads as one
        // value among the space-separated pairs.
        if (text.contains(QLatin1Char(' ')))
            text = QString::fromStdString(
                Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace));
        out += QLatin1Char(' ');
        out += QString::fromStdString(it.key());
        out += QLatin1Char('=');
        out += text;
    }
    return out;
}

} // namespace ombla
