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

QStringList decodeLuminance(const QImage& gray)
{
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (r.isValid())
            out << QString::fromStdString(r.text());
    }
    return out;
}

QStringList decode(const QImage& image)
{
    return decodeLuminance(image.convertToFormat(QImage::Format_Grayscale8));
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
