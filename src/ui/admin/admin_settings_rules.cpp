/*
 * Turns what is typed or flipped on the settings page into JSON patches, and settings and send
 * records into display text. Input is checked where a row needs it, then wrapped by patch under
 * its JSON key; an empty optional means the input was refused and there is nothing to send. The
 * functions work on their arguments alone and keep no state, so they can be called in any order.
 */
#include "ui/admin/admin_settings_rules.h"

#include "api/api_exception.h"
#include "api/http_client.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

bool asciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

Json patch(const QString& key, Json value)
{
    Json out = Json::object();
    out[key.toStdString()] = std::move(value);
    return out;
}

} // namespace

// The failure must hold an exception, since rethrowing a null pointer is undefined. Handlers are
// tried from the top, so the two specific types have to stay above std::exception to get their own
// wording.
QString failureTextForm(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.toString();
    } catch (const http::HttpError&) {
        return ApiException::from(std::current_exception()).toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

std::optional<qint64> settingsWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    // The empty check is needed because all_of is true for an empty range.
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), asciiDigit))
        return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow: 9223372036854775808 is one past the largest qint64, so ok
    // turns false and the row is refused.
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

qint64 settingsShownNumber(double value)
{
    // Rounding NaN or an infinity to an integer has no meaningful result, so those show as 0.
    if (!std::isfinite(value))
        return 0;
    return qRound64(value);
}

std::optional<Json> numberRowPatch(const QString& key, const QString& text)
{
    const auto v = settingsWholeNumber(text);
    if (!v)
        return std::nullopt;
    return patch(key, Json(*v));
}

Json textRowPatch(const QString& key, const QString& text)
{
    const QString t = text.trimmed();
    return patch(key, t.isEmpty() ? Json(nullptr) : Json(json::str(t)));
}

// Walks the text one code point at a time; a surrogate without its partner counts as one
// character. With max 2, a letter, a surrogate pair and a letter give i = 1, then 3, and the cut
// falls at 3 units.
QString clipToCharacters(const QString& text, int max)
{
    int characters = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype step =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        // Tested before counting, so a text of exactly max characters runs out of the loop and
        // comes back whole.
        if (characters == max)
            return text.left(i);
        ++characters;
        i += step;
    }
    return text;
}

bool isWindowTime(const QString& text)
{
    // Checked by hand: a regular expression's "$" would also take a line
    // break at the end, and "\d" other scripts' digits.
    if (text.size() != 5 || text.at(2) != u':')
        return false;
    for (int i : {0, 1, 3, 4})
        if (!asciiDigit(text.at(i)))
            return false;
    // Both parts are known to be two ASCII digits here, so toInt cannot fail; "24:00" gets this
    // far and is refused by the range.
    const int hours = text.left(2).toInt();
    const int minutes = text.mid(3, 2).toInt();
    return hours <= 23 && minutes <= 59;
}

// The start decides whether there is a window: without it an end is ignored, while a start without
// an end keeps its value and takes 07:00 as its end.
WindowFields windowFieldsOf(const models::AdminSettings& settings)
{
    if (!settings.uncappedStart)
        return {QStringLiteral("01:00"), QStringLiteral("07:00")};
    return {*settings.uncappedStart, settings.uncappedEnd.value_or(QStringLiteral("07:00"))};
}

Json windowSwitchPatch(bool on, const QString& start, const QString& end)
{
    if (!on)
        return patch(QStringLiteral("uncapped_window"), nullptr);
    return patch(QStringLiteral("uncapped_window"),
                 Json{{"start", json::str(start)}, {"end", json::str(end)}});
}

std::optional<Json> windowSavePatch(const QString& start, const QString& end)
{
    if (!isWindowTime(start) || !isWindowTime(end))
        return std::nullopt;
    return windowSwitchPatch(true, start, end);
}

std::optional<Json> keyRowPatch(const QString& key, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return patch(key, json::str(t));
}

QString keySavedText(const QString& label)
{
    return label + QStringLiteral(" key saved");
}

// The inner patch nests the name, giving {"features": {name: on}}, so the other switches are not
// mentioned in what is sent.
Json featurePatch(const QString& name, bool on)
{
    return patch(QStringLiteral("features"), patch(name, on));
}

Json directoryPatch(bool on)
{
    return patch(QStringLiteral("people_directory"), on ? "on" : "off");
}

QString accessRequestsSubtitle(bool owner)
{
    if (!owner)
        return QString::fromUtf8(kOwnerOnly);
    return QStringLiteral("Adds \"Request access\" to the sign-in screen. Requests wait in People "
                          "for an admin to approve or deny.");
}

bool usagePromptShown(bool owner, const std::optional<models::AdminSettings>& settings)
{
    return owner && settings && settings->usageStatsPrompt && settings->usageStatsAvailable;
}

QString usageSwitchSubtitle(bool owner, bool available)
{
    // An unavailable report outranks ownership, so the owner sees this sentence too.
    if (!available)
        return QStringLiteral("Sending is turned off on this server (OMBLA_METRICS_URL is empty).");
    const QString text = QString::fromUtf8(kUsageExplanation);
    return owner ? text : text + u' ' + QString::fromUtf8(kOwnerOnly);
}

// A choice not yet made counts as off, and a stored yes still shows as off while the server cannot
// send.
bool usageSwitchOn(const models::AdminSettings& settings)
{
    return settings.usageStatsAvailable && settings.shareUsageStats.value_or(false);
}

bool usageSwitchEnabled(bool owner, const models::AdminSettings& settings)
{
    return owner && settings.usageStatsAvailable;
}

QString usagePreviewText(const Json& preview)
{
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // strict handler would throw.
    return json::qstr(preview.dump(2, ' ', false, Json::error_handler_t::replace));
}

QString usageSendLine(const models::UsageStatsSend& send)
{
    // English month and day-period names whatever the system's language.
    const QString when =
        send.at && send.at->isValid()
            ? QLocale::c().toString(send.at->toLocalTime(), QStringLiteral("d MMM yyyy, h:mm AP"))
            : QStringLiteral("Unknown time");
    // The most telling reason wins: error text, then the code, then the bare word. An empty error
    // with code 503 therefore reads "Failed (503)".
    QString what;
    if (send.status == u"sent")
        what = QStringLiteral("Sent");
    else if (send.error && !send.error->isEmpty())
        what = QStringLiteral("Failed (") + *send.error + u')';
    else if (send.code)
        what = QStringLiteral("Failed (%1)").arg(*send.code);
    else
        what = QStringLiteral("Failed");
    return when + QStringLiteral(" · ") + what;
}

} // namespace ombla
