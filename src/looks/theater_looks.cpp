/*
 * Presents the theater themes to the views as maps of texts and colour strings, either the whole
 * list or one theme by its id. The caption and the single theme share one lookup and differ in
 * what they give for no match: a general sentence or an empty map.
 */
#include "looks/theater_looks.h"

#include <QColor>

namespace ombla {

namespace {

QString argb(QRgb c)
{
    // HexArgb puts alpha first, as in #E6112233, the order QML reads in a colour string.
    return QColor::fromRgba(c).name(QColor::HexArgb);
}

const TheaterTheme* byId(const QString& id)
{
    // An empty id is handed on as no id at all.
    return theaterTheme(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

} // namespace

QVariantMap theaterThemeView(const TheaterTheme& t)
{
    // The drape keeps its colour but only 0.9 of its alpha: 255 becomes 229.5, rounded to 230.
    const QRgb d = t.drapeLight;
    return {
        {QStringLiteral("id"), QString::fromLatin1(t.id)},
        {QStringLiteral("label"),
         QString::fromUtf8(t.emoji) + QLatin1Char(' ') + QString::fromUtf8(t.name)},
        {QStringLiteral("blurb"), QString::fromUtf8(t.blurb)},
        {QStringLiteral("drape"),
         argb(qRgba(qRed(d), qGreen(d), qBlue(d), qRound(qAlpha(d) * 0.9)))},
        {QStringLiteral("drapeShadow"), argb(t.drapeDark)},
        {QStringLiteral("trim"), argb(t.trim)},
        {QStringLiteral("light"), argb(t.glow)},
        {QStringLiteral("wall"), argb(t.tint)},
        {QStringLiteral("stars"), t.stars},
    };
}

QString theaterThemeCaption(const QString& id)
{
    const TheaterTheme* t = byId(id);
    return t ? QString::fromUtf8(t->blurb)
             : QStringLiteral(
                   "Everyone sees the theme you pick: seats, lights and a curtain as it starts.");
}

QVariantList TheaterLooks::themes() const
{
    QVariantList out;
    for (const TheaterTheme& t : theaterThemes())
        out.append(theaterThemeView(t));
    return out;
}

QVariantMap TheaterLooks::theme(const QString& id) const
{
    const TheaterTheme* t = byId(id);
    return t ? theaterThemeView(*t) : QVariantMap{};
}

} // namespace ombla

#include "moc_theater_looks.cpp"
