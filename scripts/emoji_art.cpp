// Renders one picture of the built-in emoji pack from the system's colour
// emoji font: one or more glyphs, each scaled into a box of the canvas.
//
//   emoji_art <out.png> <size> <layer>...
//   layer: <codepoints>@<scale>,<centre x>,<centre y>
//          codepoints in hex joined by "+" (1F6CB+FE0F); scale and centre
//          are fractions of the canvas.
//
// Each glyph is drawn at the font's own bitmap size, cropped to its visible
// pixels and scaled smoothly, so the result does not depend on how the font
// engine scales colour bitmaps.

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

QString glyphText(const QString& codepoints)
{
    QString out;
    for (const QString& hex : codepoints.split(u'+')) {
        bool ok = false;
        const char32_t cp = hex.toUInt(&ok, 16);
        if (!ok)
            return {};
        out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

QImage renderGlyph(const QString& text, const QFont& font)
{
    QImage big(400, 400, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setFont(font);
        p.drawText(big.rect(), Qt::AlignCenter, text);
    }
    int left = big.width(), top = big.height(), right = -1, bottom = -1;
    for (int y = 0; y < big.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(big.constScanLine(y));
        for (int x = 0; x < big.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return big.copy(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: emoji_art <out.png> <size> <codepoints>@<scale>,<x>,<y>...\n", stderr);
        return 2;
    }
    const int size = args[2].toInt();
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"))) {
        std::fputs("emoji_art: the Noto Color Emoji font is not installed\n", stderr);
        return 1;
    }
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(109); // the font's bitmap strike
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 3; i < args.size(); ++i) {
        const QStringList parts = args[i].split(u'@');
        const QStringList box = parts.value(1).split(u',');
        const QString text = glyphText(parts.value(0));
        if (parts.size() != 2 || box.size() != 3 || text.isEmpty()) {
            std::fprintf(stderr, "emoji_art: bad layer %s\n", qPrintable(args[i]));
            return 2;
        }
        const QImage glyph = renderGlyph(text, font);
        if (glyph.isNull()) {
            std::fprintf(stderr, "emoji_art: nothing drawn for %s\n", qPrintable(args[i]));
            return 1;
        }
        const double side = box[0].toDouble() * size;
        const QImage scaled = glyph.scaled(QSize(qRound(side), qRound(side)), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
        const double cx = box[1].toDouble() * size;
        const double cy = box[2].toDouble() * size;
        painter.drawImage(QPointF(cx - scaled.width() / 2.0, cy - scaled.height() / 2.0), scaled);
    }
    painter.end();
    if (!canvas.save(args[1], "PNG")) {
        std::fprintf(stderr, "emoji_art: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
