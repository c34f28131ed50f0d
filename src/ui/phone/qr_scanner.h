#pragma once

// The QR scanner behind the scan screen: frames from a source (the camera,
// or a test's pictures) decoded for QR codes on a worker thread, about five
// a second, dropping the frames that come while one is being decoded.

#include "core/scheduler.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace ombla {

// Where frames come from. A source reports each new frame and, once, a
// failure of one of two kinds.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    enum class Failure { PermissionDenied, Unavailable };
    Q_ENUM(Failure)
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void frame(const QImage& image);
    void failed(ombla::FrameSource::Failure failure);
};

// The device's first camera through Qt Multimedia. Qt 6.4 tells no camera
// permission state on desktop systems, so a missing or broken camera is
// reported as unavailable.
std::unique_ptr<FrameSource> makeCameraSource();
// Whether the device has a camera to scan with.
bool cameraAvailable();

// Makes the scan screen's frame source; tests put their own in its place.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>()>;
FrameSourceFactory& frameSourceFactory();

namespace qr {
inline constexpr qint64 kFrameGapMs = 200;
// The texts of the QR codes in a picture, in the decoder's order; a code
// without text gives an empty string.
QStringList decode(const QImage& image);
// The picture in 8-bit luminance, by the decoder's own weights of red,
// green and blue (a Grayscale8 picture as it is).
QImage luminance(const QImage& image);
// The same on a picture already in 8-bit luminance.
QStringList decodeLuminance(const QImage& gray);
} // namespace qr

class QrScanner : public QObject
{
    Q_OBJECT
public:
    explicit QrScanner(FrameSource* source, QObject* parent = nullptr);
    ~QrScanner() override;

    bool busy() const { return m_busy; }
    int decodedCount() const { return m_decoded; }

Q_SIGNALS:
    // One batch of detected codes per decoded frame that held any.
    void detected(const QStringList& codes);

private:
    void onFrame(const QImage& image);

    QPointer<FrameSource> m_source;
    bool m_busy = false;
    qint64 m_lastStart = -1;
    int m_decoded = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
