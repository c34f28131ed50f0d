#include "ui/phone/qr_scanner.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <QtConcurrent/QtConcurrentRun>

// The decoder's text as UTF-8, the form its next releases keep.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QFutureWatcher>

#include <optional>

namespace ombla {

namespace {

class CameraSource final : public FrameSource
{
public:
    CameraSource()
    {
        m_session.setVideoSink(&m_sink);
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, this,
                         [this](const QVideoFrame& f) {
                             if (f.isValid())
                                 Q_EMIT frame(f.toImage());
                         });
    }

    void start() override
    {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            Q_EMIT failed(Failure::Unavailable);
            return;
        }
        m_camera = std::make_unique<QCamera>(device);
        QObject::connect(m_camera.get(), &QCamera::errorOccurred, this,
                         [this](QCamera::Error error, const QString&) {
                             if (error != QCamera::NoError)
                                 Q_EMIT failed(Failure::Unavailable);
                         });
        m_session.setCamera(m_camera.get());
        m_camera->start();
    }

    void stop() override
    {
        if (m_camera)
            m_camera->stop();
        m_session.setCamera(nullptr);
        m_camera.reset();
    }

    ~CameraSource() override { stop(); }

private:
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace

std::unique_ptr<FrameSource> makeCameraSource()
{
    return std::make_unique<CameraSource>();
}

bool cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

FrameSourceFactory& frameSourceFactory()
{
    static FrameSourceFactory factory = makeCameraSource;
    return factory;
}

namespace qr {

namespace {

QStringList _readCodes(const ZXing::ImageView& view)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (r.isValid())
            out << QString::fromStdString(r.text());
    }
    return out;
}

// How the decoder reads a picture's own bytes, where it can: its one pass
// to luminance is several times cheaper than QImage's conversion to
// Grayscale8, which goes through the colour space and was most of a
// frame's time.
std::optional<ZXing::ImageFormat> _zxingLayout(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
        return ZXing::ImageFormat::Lum;
    case QImage::Format_RGB888:
        return ZXing::ImageFormat::RGB;
    case QImage::Format_BGR888:
        return ZXing::ImageFormat::BGR;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return ZXing::ImageFormat::RGBX;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB words: blue comes first in memory on a little-endian
        // machine, last on a big-endian one.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ZXing::ImageFormat::BGRX
                                               : ZXing::ImageFormat::XRGB;
    default:
        return std::nullopt;
    }
}

} // namespace

QStringList decodeLuminance(const QImage& gray)
{
    return _readCodes(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                       ZXing::ImageFormat::Lum, int(gray.bytesPerLine())));
}

QStringList decode(const QImage& image)
{
    // Premultiplied colours of a half-transparent pixel are darker than
    // they look; camera frames are opaque, so that never matters here.
    const QImage readable =
        _zxingLayout(image.format()) ? image : image.convertToFormat(QImage::Format_RGB32);
    return _readCodes(ZXing::ImageView(readable.constBits(), readable.width(), readable.height(),
                                       *_zxingLayout(readable.format()),
                                       int(readable.bytesPerLine())));
}

} // namespace qr

QrScanner::QrScanner(FrameSource* source, QObject* parent) : QObject(parent), m_source(source)
{
    if (source)
        QObject::connect(source, &FrameSource::frame, this, &QrScanner::onFrame);
}

QrScanner::~QrScanner()
{
    *m_alive = false;
}

void QrScanner::onFrame(const QImage& image)
{
    const qint64 now = Scheduler::instance().monotonicMs();
    if (m_busy || (m_lastStart >= 0 && now - m_lastStart < qr::kFrameGapMs))
        return;
    m_busy = true;
    m_lastStart = now;
    // The worker gets its own copy; the answer comes back on this thread.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    QObject::connect(watcher, &QFutureWatcher<QStringList>::finished, this,
                     [this, watcher, alive = m_alive]() {
                         watcher->deleteLater();
                         if (!*alive)
                             return;
                         m_busy = false;
                         ++m_decoded;
                         // Like a platform scanner, only frames that held
                         // a code make a batch.
                         const QStringList codes = watcher->result();
                         if (!codes.isEmpty())
                             Q_EMIT detected(codes);
                     });
    watcher->setFuture(QtConcurrent::run([copy = image]() { return qr::decode(copy); }));
}

} // namespace ombla
