/*
 * Runs one scan from opening the camera to handing over a link. Once the QML component is
 * complete, frames go two ways: to the scanner for decoding and into a property for display.
 * Decoded batches come back to detect, which shows a message for foreign codes and keeps scanning,
 * or takes the first app link, asks the screen to leave and then passes the text on.
 */
#include "ui/phone/scan_screen.h"

#include "growth/device_link_handler.h"
#include "growth/invite_preview.h"

#include <QPainter>

namespace ombla {

ScanKind handleScannedLink(reg::Registry& registry, const QString& text)
{
    if (handleDeviceLink(registry, text))
        return ScanKind::device;
    if (registry.holder(pendingInviteProvider).offer(text))
        return ScanKind::invite;
    return ScanKind::unknown;
}

namespace scan {

std::optional<QString> appLink(const QStringList& codes)
{
    for (const QString& code : codes) {
        if (code.contains(QLatin1String("ombla:"), Qt::CaseInsensitive))
            return code;
    }
    return std::nullopt;
}

} // namespace scan

ScanScreenState::ScanScreenState(QObject* parent) : QObject(parent) {}

ScanScreenState::~ScanScreenState()
{
    // The scanner goes first, so frames that arrive while the source stops are no longer decoded.
    m_scanner.reset();
    if (m_source)
        m_source->stop();
}

void ScanScreenState::componentComplete()
{
    m_registry = reg::Registry::current();
    m_source = frameSourceFactory()();
    if (!m_source) {
        onFailed(FrameSource::Failure::Unavailable);
        return;
    }
    m_scanner = std::make_unique<QrScanner>(m_source.get());
    // The connections are made before start(), which can report a missing camera from inside the
    // call.
    QObject::connect(m_scanner.get(), &QrScanner::detected, this, &ScanScreenState::detect);
    QObject::connect(m_source.get(), &FrameSource::failed, this, &ScanScreenState::onFailed);
    QObject::connect(m_source.get(), &FrameSource::frame, this, [this](const QImage& image) {
        m_frame = image;
        Q_EMIT frameChanged();
    });
    m_source->start();
}

void ScanScreenState::onFailed(FrameSource::Failure failure)
{
    m_failure =
        failure == FrameSource::Failure::PermissionDenied ? scan::kDenied : scan::kUnavailable;
    Q_EMIT changed();
}

void ScanScreenState::detect(const QStringList& codes)
{
    if (m_taken)
        return;
    const auto link = scan::appLink(codes);
    if (!link) {
        if (m_message != scan::kNotOurs) {
            m_message = scan::kNotOurs;
            Q_EMIT changed();
        }
        return;
    }
    // Set before the signals, so a batch that arrives during or after them returns at the top.
    m_taken = true;
    Q_EMIT changed();
    // Haptics: none on the desktop builds. The screen may be gone once it
    // has left, so nothing of it is touched after.
    reg::Registry* registry = m_registry;
    const QString text = *link;
    Q_EMIT leave();
    if (registry)
        handleScannedLink(*registry, text);
}

ScanPreview::ScanPreview(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ScanPreview::setImage(const QImage& image)
{
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void ScanPreview::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Cover: the picture scaled to fill the item, its middle kept.
    const QSizeF target(width(), height());
    // The largest rectangle of the item's shape that fits in the picture: an item of 300 by 600
    // and a picture of 1280 by 720 give 360 by 720, cut from x = 460.
    QSizeF source = target.scaled(m_image.size(), Qt::KeepAspectRatio);
    const QRectF from((m_image.width() - source.width()) / 2,
                      (m_image.height() - source.height()) / 2, source.width(), source.height());
    painter->drawImage(QRectF(QPointF(0, 0), target), m_image, from);
}

bool CameraAvailability::available() const
{
    return cameraAvailable();
}

} // namespace ombla
