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

} // namespace
