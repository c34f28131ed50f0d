#pragma once

// QR codes of short texts (invite links and codes): the modules of the
// smallest code at error correction level L, drawn as square modules, and
// the image provider through which views show them.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <optional>

namespace ombla {

struct QrModules
{
    // Modules a side.
    int width = 0;
    // width × width bytes, row by row: 1 for a dark module.
    QByteArray dark;
    bool at(int x, int y) const { return dark[y * width + x] != 0; }
};

// None when the text does not fit in any QR code.
std::optional<QrModules> qrModules(const QString& text);
// The code filling a square of the given side, without a margin of its
// own; every module edge falls on a whole pixel. Null when it cannot be made.
QImage qrImage(const QString& text, int side, const QColor& dark, const QColor& light);
// "image://qr/<dark>/<light>/<text as base64url>".
QString qrImageSource(const QString& text, const QColor& dark, const QColor& light);

class QrImageProvider : public QQuickImageProvider
{
public:
    QrImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace ombla
