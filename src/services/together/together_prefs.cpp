/*
 * Converts the watch-together choices to and from JSON and publishes them to the rest of the app.
 * Reading begins with a default TogetherPrefs and replaces a field only when its key holds the
 * expected type, so one bad key costs only that key. The notifier loads the file in build(), and
 * update() passes the changed value on to be published and saved. togetherIntroProvider follows
 * the published value.
 */
#include "services/together/together_prefs.h"

namespace ombla {

namespace seatsMode {

QString name(SeatsMode mode)
{
    switch (mode) {
    case SeatsMode::always:
        return QStringLiteral("always");
    case SeatsMode::hidden:
        return QStringLiteral("hidden");
    case SeatsMode::withControls:
        break;
    }
    return QStringLiteral("withControls");
}

SeatsMode parse(const QString& text)
{
    // Compares with name() itself, so reading and writing share one spelling. The label "Hide" is
    // no stored name and gives withControls.
    for (SeatsMode m : {SeatsMode::withControls, SeatsMode::always, SeatsMode::hidden})
        if (name(m) == text)
            return m;
    return SeatsMode::withControls;
}

QString label(SeatsMode mode)
{
    switch (mode) {
    case SeatsMode::always:
        return QStringLiteral("Always");
    case SeatsMode::hidden:
        return QStringLiteral("Hide");
    case SeatsMode::withControls:
        break;
    }
    return QStringLiteral("With controls");
}

} // namespace seatsMode

namespace {

bool flag(const Json& map, const char* key, bool fallback)
{
    const Json& v = json::member(map, key);
    // The number 1 or the string "true" is not a JSON boolean and gives the fallback.
    return v.is_boolean() ? v.get<bool>() : fallback;
}

} // namespace

TogetherPrefs TogetherPrefs::fromJson(const Json& value)
{
    TogetherPrefs p;
    if (!value.is_object())
        return p;
    p.intro = flag(value, "play_intro", p.intro);
    p.autoAcceptRewinds = flag(value, "auto_accept_rewinds", p.autoAcceptRewinds);
    const Json& seats = json::member(value, "seats");
    if (seats.is_string())
        p.seats = seatsMode::parse(QString::fromStdString(seats.get<std::string>()));
    p.guessYear = flag(value, "guess_year", p.guessYear);
    p.soloReactions = flag(value, "solo_reactions", p.soloReactions);
    return p;
}

// The keys must match those fromJson reads, or a saved choice comes back as its default.
Json TogetherPrefs::toJson() const
{
    return Json{{"play_intro", intro},
                {"auto_accept_rewinds", autoAcceptRewinds},
                {"seats", seatsMode::name(seats).toStdString()},
                {"guess_year", guessYear},
                {"solo_reactions", soloReactions}};
}

TogetherPrefs TogetherPrefsNotifier::build(reg::Ref& ref)
{
    return readFile(ref, kFileName);
}

void TogetherPrefsNotifier::update(const std::function<TogetherPrefs(TogetherPrefs)>& fn)
{
    publishAndSave(fn(state()));
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TogetherPrefsNotifier> togetherPrefsProvider("togetherPrefsProvider");

const reg::ValueProvider<bool> togetherIntroProvider("togetherIntroProvider", [](reg::Ref& ref) {
    return ref.watch(togetherPrefsProvider).intro;
});

} // namespace ombla
