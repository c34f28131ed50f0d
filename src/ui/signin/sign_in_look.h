#pragma once

// The rules behind the sign-in look: the poster wall's tiles, the drift of
// the ambient glows, the primary button's decoration and the server icon's
// glow. The QML controls of src/ui/signin only draw what these give.

#include "api/models/home_models.h"
#include "core/reduce_motion.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ombla::signin {

// At most this many pictures make up the sign-in backdrop.
inline constexpr int kBackdropArtworkMax = 24;

// The backdrop's pictures from a saved home page: the backdrop of each hero
// title's card, then the poster of every title of every row, skipping titles
// without one; empty without a saved page.
QStringList backdropArtwork(const std::optional<models::HomeData>& home);

struct CollageTile
{
    int index = 0;   // reading order, also the placeholder's seed
    int artwork = 0; // index into the artwork list
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const CollageTile&) const = default;
};

// The wall for a space of width x height: rows of eight 2:3 tiles, one row
// more than fits, the artwork repeating when the list is short. Empty when
// there is no artwork or no space.
QList<CollageTile> collageTiles(double width, double height, int artworkCount);

// Where glow 0, 1 or 2 stands at drift value t (0..1), as an alignment:
// x and y from -1 (left, top) to 1 (right, bottom).
QPointF glowAlignment(int glow, double t);

struct ButtonLook
{
    QList<std::pair<double, QColor>> stops; // top-left to bottom-right
    double shadowOpacity = 0;
    double shadowBlur = 0;
    double veilOpacity = 0; // the black veil over a busy button
};

// The primary button's decoration; a busy button rests whatever the pointer.
ButtonLook glowButtonLook(bool busy, bool hovered);

// The server icon ring's glow at pulse value v (0..1).
double iconGlowOpacity(double v);
double iconGlowBlur(double v);

} // namespace ombla::signin

namespace ombla {

// The rules above, for the views.
class SignInLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString serverHost(const QString& address) const;
    // {x, y, width, height, artwork, seed} per tile.
    Q_INVOKABLE QVariantList collage(double width, double height, int artworkCount) const;
    Q_INVOKABLE QPointF glowAt(int glow, double t) const { return signin::glowAlignment(glow, t); }
    // {stops: [{position, color}], shadowOpacity, shadowBlur, veilOpacity}.
    Q_INVOKABLE QVariantMap buttonLook(bool busy, bool hovered) const;
    Q_INVOKABLE double iconGlowOpacity(double v) const { return signin::iconGlowOpacity(v); }
    Q_INVOKABLE double iconGlowBlur(double v) const { return signin::iconGlowBlur(v); }
    // Asked again whenever a glow's surroundings change.
    Q_INVOKABLE bool reduceMotion() const { return ombla::reduceMotion(); }
};

} // namespace ombla
