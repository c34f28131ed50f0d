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
#include <QThreadPool>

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

// The decoder's weights (0.299, 0.587 and 0.114 in 1024ths, rounded).
inline uchar _lum(unsigned r, unsigned g, unsigned b)
{
    return uchar((306 * r + 601 * g + 117 * b + 0x200) >> 10);
}

// One line of three-byte pixels to luminance. A plain loop over whole
// lines: the decoder's own pass reads each pixel through its general
// accessor and took a fifth of a frame's time.
template <int r, int g, int b> void _lumLine3(const uchar* in, uchar* out, int width)
{
    for (int x = 0; x < width; ++x, in += 3)
        out[x] = _lum(in[r], in[g], in[b]);
}

// One line of four-byte pixels, each read as one 32-bit word (the way Qt
// itself walks such lines) and its channels taken by shifts: the compiler
// turns that into vector code, where reading the bytes one by one stayed
// a loop of single pixels and took two thirds longer.
template <int rShift, int gShift, int bShift> void _lumLine4(const uchar* in, uchar* out, int width)
{
    const auto* px = reinterpret_cast<const quint32*>(in);
    for (int x = 0; x < width; ++x) {
        const quint32 p = px[x];
        out[x] = _lum((p >> rShift) & 0xff, (p >> gShift) & 0xff, (p >> bShift) & 0xff);
    }
}

using LumLine = void (*)(const uchar*, uchar*, int);

// The line pass for a layout read in place; none for the others.
LumLine _lumLineFor(QImage::Format format)
{
    // Bytes R, G, B, X in memory: red is the low byte of a word on a
    // little-endian machine, the high one on a big-endian one. The
    // 0xAARRGGBB formats are native words, the same on both.
    constexpr bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    switch (format) {
    case QImage::Format_RGB888:
        return _lumLine3<0, 1, 2>;
    case QImage::Format_BGR888:
        return _lumLine3<2, 1, 0>;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return little ? _lumLine4<0, 8, 16> : _lumLine4<24, 16, 8>;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return _lumLine4<16, 8, 0>;
    default:
        return nullptr;
    }
}

} // namespace

QStringList decodeLuminance(const QImage& gray)
{
    return _readCodes(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                       ZXing::ImageFormat::Lum, int(gray.bytesPerLine())));
}

QImage luminance(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Premultiplied colours of a half-transparent pixel are darker than
    // they look; camera frames are opaque, so that never matters here.
    const QImage readable =
        _lumLineFor(image.format()) ? image : image.convertToFormat(QImage::Format_RGB32);
    const LumLine line = _lumLineFor(readable.format());
    QImage out(readable.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < readable.height(); ++y)
        line(readable.constScanLine(y), out.scanLine(y), readable.width());
    return out;
}

QStringList decode(const QImage& image)
{
    return decodeLuminance(luminance(image));
}

} // namespace qr

namespace {

// The one thread every scanner decodes on. The shared pool hands each task
// to the thread that has waited longest, and starts yet another when the
// last one has not quite gone back to waiting, so frames a fifth of a
// second apart each landed on a cold thread: its stack, its allocator
// cache and the decoder's buffers all to be touched again. One decode
// runs at a time anyway, and the thread stays while scanning goes on.
QThreadPool& _decodePool()
{
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("qr-decode"));
        return true;
    }();
    Q_UNUSED(once);
    return pool;
}

} // namespace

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
    watcher->setFuture(
        QtConcurrent::run(&_decodePool(), [copy = image]() { return qr::decode(copy); }));
}

} // namespace ombla
