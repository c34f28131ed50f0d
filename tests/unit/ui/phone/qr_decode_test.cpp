#include "support/qr_pictures.h"
#include "ui/phone/qr_scanner.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// The decoder reads most pictures in their own layout; a wrong channel
// order, pixel size or line length there loses the code. An odd width
// gives the three-byte formats padded lines.
TEST(QrDecode, EveryPictureFormatReadsTheSameCode)
{
    const QString text = QStringLiteral("ombla://remote?code=123456&server=https://home.example");
    const QImage code = test::qrImage(text, 3);
    ASSERT_EQ(code.width() % 2, 1);
    const QImage::Format formats[] = {
        QImage::Format_RGB32,
        QImage::Format_ARGB32,
        QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGBX8888,
        QImage::Format_RGBA8888,
        QImage::Format_RGBA8888_Premultiplied,
        QImage::Format_RGB888,
        QImage::Format_BGR888,
        QImage::Format_Grayscale8,
        // Read through a conversion first.
        QImage::Format_RGB16,
        QImage::Format_Mono,
    };
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(int(format));
        const QImage picture = code.convertToFormat(format);
        ASSERT_EQ(picture.format(), format);
        EXPECT_EQ(qr::decode(picture), QStringList{text});
    }
    EXPECT_EQ(qr::decodeLuminance(code.convertToFormat(QImage::Format_Grayscale8)),
              QStringList{text});
}

// The luminance pass reads each layout's own channel order: colours that
// differ in every channel give each pixel the value the decoder's weights
// give its red, green and blue, whatever the format (odd width, so the
// three-byte formats have padded lines).
TEST(QrDecode, LuminanceWeighsEachLayoutsOwnChannels)
{
    QImage colours(3, 2, QImage::Format_RGB32);
    const QRgb seeds[] = {qRgb(200, 100, 50), qRgb(10, 250, 30), qRgb(0, 0, 255),
                          qRgb(255, 0, 0),    qRgb(90, 90, 90),  qRgb(30, 60, 240)};
    for (int i = 0; i < 6; ++i)
        colours.setPixel(i % 3, i / 3, seeds[i]);
    const QImage::Format formats[] = {
        QImage::Format_RGB32,      QImage::Format_ARGB32,   QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGBX8888,   QImage::Format_RGBA8888, QImage::Format_RGBA8888_Premultiplied,
        QImage::Format_RGB888,     QImage::Format_BGR888,   QImage::Format_RGB16,
        QImage::Format_Grayscale8,
    };
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(int(format));
        const QImage picture = colours.convertToFormat(format);
        const QImage lum = qr::luminance(picture);
        ASSERT_EQ(lum.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(lum.size(), picture.size());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // What the picture holds, as its own format stores it.
                const QRgb c = picture.pixel(x, y);
                const int want =
                    format == QImage::Format_Grayscale8
                        ? qRed(c)
                        : (306 * qRed(c) + 601 * qGreen(c) + 117 * qBlue(c) + 0x200) >> 10;
                EXPECT_EQ(lum.constScanLine(y)[x], want) << x << "," << y;
            }
        }
    }
}

} // namespace
