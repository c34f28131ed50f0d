#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// One artwork at one width as an image source. Equal sources make equal
// addresses, so a view handed an equal source keeps its picture.
struct ArtImage
{
    QString path;
    std::optional<int> width;

    bool operator==(const ArtImage&) const = default;

    // "image://art/<width or n>/<path in base64url>": the path travels
    // opaque, whatever characters it holds.
    QUrl url() const;
    static std::optional<ArtImage> fromId(const QString& id);
};

// The placeholder's gradient row for a view: its seed when given, else a
// stable hash of its label, or of its path when it has no label.
int artPlaceholderSeed(const QVariant& seed, const QString& label, const QString& path);

// Artwork helpers for views: Art.bucket(width), Art.source(path, width).
class ArtHelper : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Art)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE int bucket(int width) const;
    // The image address of path at width (a width of 0 or less: none);
    // empty for an empty path.
    Q_INVOKABLE QUrl source(const QString& path, int width = 0) const;
    Q_INVOKABLE int placeholderSeed(const QVariant& seed, const QString& label,
                                    const QString& path) const;
    // The gradient of a placeholder row: [from, to] as colours.
    Q_INVOKABLE QVariantList placeholderGradient(int seed) const;
    // The picture of that gradient: "image://artplaceholder/<row>".
    Q_INVOKABLE QUrl placeholderSource(int seed) const;
    // An image's picture with corners of radius, drawn by a rounded
    // picture made in the image's place (its owner is the image's parent)
    // while the image itself, hidden, only loads. Made in C++: a card
    // makes one as it is built, and a component of one cost every card a
    // script object and its bindings.
    Q_INVOKABLE QQuickItem* roundPicture(QQuickItem* image, qreal radius) const;
};

// The coloured box artwork sits on: one of the five gradients chosen by
// seed, from the top-left corner to the bottom-right one, with an optional
// label. The gradient is four coloured corners of one shape, so a wall of
// posters draws its placeholders in one batch, and costs no picture, image
// address or image item per box. The label's text is made only once there
// is a label. With a radius the box has rounded corners of its own, cut as
// a rounded clip cuts them (the label keeps clear of the corners).
class ArtPlaceholderItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ArtPlaceholder)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY seedChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit ArtPlaceholderItem(QQuickItem* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    int seed() const { return m_seed; }
    void setSeed(int seed);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void labelChanged();
    void seedChanged();
    void radiusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void _makeLabel();

    QString m_label;
    int m_seed = 0;
    qreal m_radius = 0;
    bool m_hasLabel = false;
};

// An image's picture drawn in the image's place with rounded corners, cut
// as a rounded clip would cut the image (so the image itself is left
// hidden): the picture's own triangles are the rounded box, and nothing
// around it needs a clip. It follows the image's box, z and opacity, its
// fill mode (stretch, fit or crop) and alignment, and each new picture the
// image loads, from the frame it arrives.
class ArtRoundedPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit ArtRoundedPicture(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void _follow();

    QPointer<QQuickItem> m_source;
    qreal m_radius = 0;
};

// The five placeholder gradients as small pictures, top-left to
// bottom-right, for views to stretch over their box.
class ArtPlaceholderProvider : public QQuickImageProvider
{
public:
    ArtPlaceholderProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// The "art" image provider: loads through the process-wide DiskArtCache on
// the GUI thread and decodes the bytes at their own size off it.
class ArtImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;
};

} // namespace ombla
