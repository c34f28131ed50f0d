#pragma once

// QR pictures for the scanner's cases and its benchmark: codes made with
// libqrencode and drawn into camera-like frames.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <qrencode.h>

#include <algorithm>
#include <random>

namespace ombla::test {

// A QR code of the text drawn `scale` pixels a module, with a quiet zone.
inline QImage qrImage(const QString& text, int scale)
{
    QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    const int n = code->width;
    QImage out((n + 8) * scale, (n + 8) * scale, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale, Qt::black);
    p.end();
    QRcode_free(code);
    return out;
}

// A 1280 by 720 camera-like frame holding the codes side by side, turned by
// 10 degrees, softened and with noise.
inline QImage cameraFrame(const QStringList& texts)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(120, 110, 100));
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int x = 120;
    for (const QString& text : texts) {
        const QImage code = qrImage(text, 7);
        p.save();
        p.translate(x + code.width() / 2.0, 360);
        p.rotate(10);
        p.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
        p.restore();
        x += code.width() + 160;
    }
    p.end();
    // Softened: a half-size pass and back, smoothly.
    frame = frame.scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> d(-18, 18);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int i = 0; i < frame.width(); ++i) {
            const int v = std::clamp(qGray(line[i]) + d(noise), 0, 255);
            line[i] = qRgb(v, v, v);
        }
    }
    return frame;
}

} // namespace ombla::test
