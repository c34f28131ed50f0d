#pragma once

// The paper of a ticket stub: its notched outline, the two soft shadows
// under it, the warm paper gradient, the coloured tear-off strip and the
// two perforations, drawn as pictures that every stub of one size and
// strip shares. A scrapbook of two hundred stubs then holds a handful of
// textures instead of two hundred, each shadow is blurred once per size,
// and scrolling draws them again without painting anything.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickImageProvider>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace ombla::keepsakes {

// The stub's outline for a size: a rounded rectangle (radius 10) with
// half-round notches of diameter 18 at the top and bottom of each
// perforation (design positions 150 and 458 of a 520-wide stub).
QPainterPath stubOutline(const QSizeF& size);
// The perforation's dashes as (top, bottom) pairs for a stub height:
// 4 long from y = 14, every 9, while the start is below height - 12.
QList<QPair<qreal, qreal>> stubDashes(qreal height);

// Pixels per logical pixel of the paper pictures: a shared picture is
// drawn once, so it is drawn sharp enough for the share dialog's capture
// at twice the size and for high-density screens.
inline constexpr qreal kStubPictureScale = 2;

// One stub's paper: its size, the room around it for the shadows, and the
// strip's gradient from top through middle to bottom.
struct StubPaperSpec
{
    QSizeF stub{520, 224};
    qreal margin = 48;
    QColor stripTop;
    QColor stripMiddle;
    QColor stripBottom;
    bool operator==(const StubPaperSpec&) const = default;
};

// The whole paper, shadows first, `margin` inside the picture, at `scale`
// pixels per logical pixel.
QImage stubPaperPicture(const StubPaperSpec& spec, qreal scale = kStubPictureScale);
// The paper at the poster's rounded corners (radius `radius`) and nothing
// elsewhere, for the poster's box: laid over the poster it rounds its
// corners without clipping or a layer of its own.
QImage stubPosterCorners(const QSizeF& stub, const QRectF& poster, qreal radius,
                         qreal scale = kStubPictureScale);
// How many shadows were blurred so far in this process (tests).
int stubShadowBuilds();

// The image ids of the two pictures ("paper/..." and "corners/...") and
// the reading back of one; a malformed id reads as none.
QString stubPaperId(const StubPaperSpec& spec);
QString stubPosterCornersId(const QSizeF& stub, const QRectF& poster, qreal radius);

// "image://stubpaper/<id>": the pictures above, once per id through Qt
// Quick's picture cache, which also shares their textures.
class StubPaperImages : public QQuickImageProvider
{
public:
    StubPaperImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// The framed picture's backdrop: the near-black fill and its two glows.
class StubCardBackdrop : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit StubCardBackdrop(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
    void paint(QPainter* painter) override;
};

} // namespace ombla::keepsakes
