/*
 * Turns text into QR code images. qrModules() has libqrencode lay out the grid, qrImage() paints
 * it, and QrImageProvider serves it to views under an id built by qrImageSource(). Those last two
 * must agree on the id's format, so change them together.
 */
#include "growth/qr_image.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>

namespace ombla {

std::optional<QrModules> qrModules(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    // Version 0 asks for the smallest version that holds the data; the bytes
    // go in 8-bit mode, so a link keeps its case.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(utf8.size()),
                          reinterpret_cast<const unsigned char*>(utf8.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    QrModules m;
    m.width = code->width;
    m.dark.resize(qsizetype(m.width) * m.width);
    // Only the lowest bit says dark or light; libqrencode uses the other bits to mark what a
    // module belongs to.
    for (qsizetype i = 0; i < m.dark.size(); ++i)
        m.dark[i] = char(code->data[i] & 1);
    return m;
}

QImage qrImage(const QString& text, int side, const QColor& dark, const QColor& light)
{
    const auto modules = qrModules(text);
    if (!modules || side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(light);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int n = modules->width;
    // Module i spans [i·side/n, (i+1)·side/n), rounded to whole pixels.
    const auto edge = [side, n](int i) { return int((qint64(i) * side) / n); };
    // With side 100 and 21 modules the edges fall at 0, 4, 9, 14 and so on: modules are 4 or 5
    // pixels wide but meet without gaps. QRect includes its bottom-right corner, hence the -1.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (modules->at(x, y))
                painter.fillRect(
                    QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)),
                    dark);
    return image;
}

QString qrImageSource(const QString& text, const QColor& dark, const QColor& light)
{
    // Drops the leading "#", which would start a fragment in a URL. The text goes in as base64url,
    // whose alphabet has no slash to upset the splitting.
    const auto hex = [](const QColor& c) { return c.name(QColor::HexArgb).mid(1); };
    return QStringLiteral("image://qr/") + hex(dark) + u'/' + hex(light) + u'/' +
           QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals));
}

QImage QrImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString darkText = id.section(u'/', 0, 0);
    const QString lightText = id.section(u'/', 1, 1);
    const QString text = QString::fromUtf8(
        QByteArray::fromBase64(id.section(u'/', 2).toLatin1(), QByteArray::Base64UrlEncoding));
    const QColor dark = QColor::fromString(u'#' + darkText);
    const QColor light = QColor::fromString(u'#' + lightText);
    // The code is square, so a request for 120 by 200 gives a side of 200; a request without a
    // usable width gives 300.
    const int side = requestedSize.isValid() && requestedSize.width() > 0
                         ? qMax(requestedSize.width(), requestedSize.height())
                         : 300;
    QImage image = qrImage(text, side, dark, light);
    // Text that yields no code gives a plain light square, so the view gets an image of the
    // expected size.
    if (image.isNull()) {
        image = QImage(side, side, QImage::Format_ARGB32);
        image.fill(light);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace ombla
