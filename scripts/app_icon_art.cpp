// Draws the app's four icons: the two overlapping discs of the brand mark,
// bare for the classic icon and on a rounded tile of the choice's colours
// for the others, as a 256-pixel PNG and a Windows icon file.
// Usage: app_icon_art <folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

namespace {

// Colours are 0xAARRGGBB, and each pair holds the start and end of a gradient. The name becomes
// the file name without its ending.
struct Look
{
    const char* name;
    // Without a tile the ground colours are not read, which is why the classic look has zeros
    // there.
    bool tile;
    QRgb ground[2];
    QRgb left[2];
    QRgb right[2];
    QRgb overlap;
};

// The second left colour is also the first right colour in each look, which ties the two discs
// together.
const Look kLooks[] = {
    {"classic", false, {0, 0}, {0xFFFFB53D, 0xFFFF5A36}, {0xFFFF5A36, 0xFFFF4F9A}, 0xFFFFF3E8},
    {"midnight", true, {0xFF18202F, 0xFF070A12}, {0xFF7FB2FF, 0xFF3F4FC8}, {0xFF3F4FC8, 0xFF9A7BFF},
     0xFFEAF0FF},
    {"velvet", true, {0xFF381826, 0xFF12060A}, {0xFFFF8FA8, 0xFFA3163A}, {0xFFA3163A, 0xFFFFB53D},
     0xFFFFF3E8},
    {"matinee", true, {0xFFFFE7B8, 0xFFFFB53D}, {0xFFFF5A36, 0xFFC0620A}, {0xFFC0620A, 0xFF7A2E0A},
     0xFFFFF8EC},
};

// The shapes are laid out on a 64 by 64 grid and scaled to the size asked for: at 256 one unit is
// 4 pixels, so a disc of radius 14 is 112 pixels wide.
QImage draw(const Look& look, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    if (look.tile) {
        QLinearGradient ground(QPointF(0, 0), QPointF(64, 64));
        ground.setColorAt(0, QColor::fromRgba(look.ground[0]));
        ground.setColorAt(1, QColor::fromRgba(look.ground[1]));
        QPainterPath tile;
        tile.addRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
        p.fillPath(tile, ground);
    }
    QPainterPath left;
    left.addEllipse(QPointF(24, 32), 14, 14);
    QPainterPath right;
    // The centres are 16 apart with radius 14: the left disc spans x 10 to 38, the right 26 to 54,
    // and they share 26 to 38.
    right.addEllipse(QPointF(40, 32), 14, 14);
    QLinearGradient l(QPointF(10, 18), QPointF(38, 46));
    l.setColorAt(0, QColor::fromRgba(look.left[0]));
    l.setColorAt(1, QColor::fromRgba(look.left[1]));
    p.fillPath(left, l);
    QLinearGradient r(QPointF(26, 18), QPointF(54, 46));
    r.setColorAt(0, QColor::fromRgba(look.right[0]));
    r.setColorAt(1, QColor::fromRgba(look.right[1]));
    p.fillPath(right, r);
    // Painted last, since it has to cover both discs.
    p.fillPath(left.intersected(right), QColor::fromRgba(look.overlap));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const Look& look : kLooks) {
        const QString base = out.filePath(QString::fromLatin1(look.name));
        if (!draw(look, 256).save(base + QStringLiteral(".png"), "PNG"))
            return 1;
        QImageWriter ico(base + QStringLiteral(".ico"), "ico");
        // Drawn anew at 64 pixels rather than shrunk from the large picture.
        if (!ico.write(draw(look, 64).convertToFormat(QImage::Format_ARGB32)))
            return 1;
    }
    return 0;
}
