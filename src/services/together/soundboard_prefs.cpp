/*
 * Holds the user's soundboard choices, reads them leniently from JSON and decides whether an item
 * sounds. Every change goes through update(), which hands the current choices to a small function
 * and has the result published and saved. The mode is stored under the text name() gives, and
 * parse() finds it again by the same text.
 */
#include "services/together/soundboard_prefs.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace soundboardMode {

QString label(SoundboardMode mode)
{
    switch (mode) {
    case SoundboardMode::favourites:
        return QStringLiteral("Favourites only");
    case SoundboardMode::off:
        return QStringLiteral("Off");
    case SoundboardMode::on:
        break;
    }
    return QStringLiteral("On");
}

QString name(SoundboardMode mode)
{
    switch (mode) {
    case SoundboardMode::favourites:
        return QStringLiteral("favourites");
    case SoundboardMode::off:
        return QStringLiteral("off");
    case SoundboardMode::on:
        break;
    }
    return QStringLiteral("on");
}

SoundboardMode parse(const QString& text)
{
    // A mode missing from this list would be saved under its name but read back as on.
    for (SoundboardMode m : {SoundboardMode::on, SoundboardMode::favourites, SoundboardMode::off})
        if (name(m) == text)
            return m;
    return SoundboardMode::on;
}

} // namespace soundboardMode

namespace {

// Strict on purpose of the fallback: a 1 or the text "true" reads as false, just like a value that
// is absent.
bool _literalTrue(const Json& map, const char* key)
{
    const Json& v = json::member(map, key);
    return v.is_boolean() && v.get<bool>();
}

QStringList _texts(const Json& map, const char* key)
{
    QStringList out;
    const Json& v = json::member(map, key);
    if (!v.is_array())
        return out;
    // Entries that are not strings are skipped, and the rest of the list is still used.
    for (const Json& e : v)
        if (e.is_string())
            out.append(QString::fromStdString(e.get<std::string>()));
    return out;
}

Json _list(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

SoundboardPrefs SoundboardPrefs::fromJson(const Json& value)
{
    SoundboardPrefs p;
    if (!value.is_object())
        return p;
    const Json& mode = json::member(value, "mode");
    if (mode.is_string())
        p.mode = soundboardMode::parse(QString::fromStdString(mode.get<std::string>()));
    const Json& volume = json::member(value, "volume");
    if (volume.is_number()) {
        const double v = volume.get<double>();
        // A stored 1.7 becomes 1.0 and -2 becomes 0.0; a value that is not a number keeps the
        // default of 0.8. Clamping alone would not catch a NaN, hence the test for a finite value.
        p.volume = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : p.volume;
    }
    p.noDuck = _literalTrue(value, "no_duck");
    p.muted = _literalTrue(value, "muted");
    p.airhorn = _literalTrue(value, "airhorn");
    // Keeps the first place of a repeated id: a, b, a is read as a, b.
    for (const QString& id : _texts(value, "favourites"))
        if (!p.favourites.contains(id))
            p.favourites.append(id);
    p.recents = _texts(value, "recents");
    return p;
}

Json SoundboardPrefs::toJson() const
{
    // The keys must match the ones fromJson() looks up, or a choice silently falls back to its
    // default at the next start.
    return Json{{"mode", soundboardMode::name(mode).toStdString()},
                {"volume", volume},
                {"no_duck", noDuck},
                {"muted", muted},
                {"airhorn", airhorn},
                {"favourites", _list(favourites)},
                {"recents", _list(recents)}};
}

bool SoundboardPrefs::plays(const models::PackItem& item) const
{
    if (muted || mode == SoundboardMode::off)
        return false;
    // Comes before the favourites test, so even a favourite that is not on stays silent unless
    // airhorn is set.
    if (!item.on && !airhorn)
        return false;
    if (mode == SoundboardMode::favourites)
        return favourites.contains(item.id);
    return true;
}

SoundboardPrefs SoundboardPrefsNotifier::build(reg::Ref& ref)
{
    return readFile(ref, kFileName);
}

void SoundboardPrefsNotifier::update(const std::function<SoundboardPrefs(SoundboardPrefs)>& change)
{
    // The function runs before update() returns, which is why the callers below can capture their
    // arguments by reference.
    publishAndSave(change(state()));
}

void SoundboardPrefsNotifier::used(const QString& id)
{
    update([&id](SoundboardPrefs p) {
        // Puts the id in front and drops its older entry. From a, b, c, d, using c gives c, a, b,
        // d, while using e gives e, a, b, c and d falls out.
        QStringList recents{id};
        for (const QString& r : p.recents)
            if (r != id)
                recents.append(r);
        p.recents = recents.mid(0, SoundboardPrefs::kMaxRecents);
        return p;
    });
}

void SoundboardPrefsNotifier::toggleMute()
{
    update([](SoundboardPrefs p) {
        p.muted = !p.muted;
        return p;
    });
}

void SoundboardPrefsNotifier::setMode(const QString& mode)
{
    update([&mode](SoundboardPrefs p) {
        p.mode = soundboardMode::parse(mode);
        // If the mute stayed, plays() would go on refusing every item and the chosen mode would
        // have no effect.
        p.muted = false;
        return p;
    });
}

void SoundboardPrefsNotifier::setVolume(double volume)
{
    // Rejected before update(), so a bad value neither publishes nor writes anything.
    if (!std::isfinite(volume))
        return;
    update([volume](SoundboardPrefs p) {
        p.volume = std::clamp(volume, 0.0, 1.0);
        return p;
    });
}

void SoundboardPrefsNotifier::setNoDuck(bool on)
{
    update([on](SoundboardPrefs p) {
        p.noDuck = on;
        return p;
    });
}

void SoundboardPrefsNotifier::setAirhorn(bool on)
{
    update([on](SoundboardPrefs p) {
        p.airhorn = on;
        return p;
    });
}

void SoundboardPrefsNotifier::toggleFavourite(const QString& id)
{
    update([&id](SoundboardPrefs p) {
        if (p.favourites.contains(id))
            p.favourites.removeAll(id);
        else
            p.favourites.append(id);
        return p;
    });
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<SoundboardPrefsNotifier>
    soundboardPrefsProvider("soundboardPrefsProvider");

} // namespace ombla

#include "moc_soundboard_prefs.cpp"
