#pragma once

// The scan screen's state: the frame source and its QR scanner, the line
// under the frame, what a camera failure says, and the first app link seen,
// handed to the link handlers once the screen has left.

#include "registry/registry.h"
#include "ui/phone/qr_scanner.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace ombla {

enum class ScanKind { device, invite, unknown };

// A device link (sign-in approval or remote pairing), else an invite for
// the sign-in page, else nothing.
ScanKind handleScannedLink(reg::Registry& registry, const QString& text);

namespace scan {
inline const QString kNotOurs = QStringLiteral("That isn't a Ombla code.");
inline const QString kDenied =
    QStringLiteral("Ombla needs the camera to scan codes. Turn it on in Settings, Ombla, Camera.");
inline const QString kUnavailable = QStringLiteral("The camera isn't available.");
// The first code whose text holds "ombla:" in any case, as it was read.
std::optional<QString> appLink(const QStringList& codes);
} // namespace scan

class ScanScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // What replaces the picture when the camera failed; "" while it works.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(bool taken READ taken NOTIFY changed)
    Q_PROPERTY(QImage frame READ frame NOTIFY frameChanged)
public:
    explicit ScanScreenState(QObject* parent = nullptr);
    ~ScanScreenState() override;

    QString message() const { return m_message; }
    QString failure() const { return m_failure; }
    bool taken() const { return m_taken; }
    QImage frame() const { return m_frame; }

    // One batch of detected codes.
    Q_INVOKABLE void detect(const QStringList& codes);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void frameChanged();
    // The screen leaves: an app link was taken.
    void leave();

private:
    void onFailed(FrameSource::Failure failure);

    reg::Registry* m_registry = nullptr;
    std::unique_ptr<FrameSource> m_source;
    std::unique_ptr<QrScanner> m_scanner;
    QString m_message;
    QString m_failure;
    bool m_taken = false;
    QImage m_frame;
};

// The camera picture, cropped to cover the item.
class ScanPreview : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit ScanPreview(QQuickItem* parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};

// Whether the device has a camera, for the views that offer scanning.
class CameraAvailability : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    using QObject::QObject;
    bool available() const;
};

} // namespace ombla
