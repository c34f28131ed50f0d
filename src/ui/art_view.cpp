#include "ui/art_view.h"

#include "core/async.h"
#include "core/rounded_box.h"
#include "ui/art_cache.h"

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>
#include <QThread>
#include <QtConcurrent>

#include <array>

#include <qcoro/qcorofuture.h>

namespace ombla {

namespace {

const QString kProviderPrefix = QStringLiteral("image://art/");

struct Gradient
{
    QRgb from;
    QRgb to;
};
constexpr Gradient kPlaceholderGradients[] = {
    {0xFF3A1C1C, 0xFF0B0809}, {0xFF1C2A3A, 0xFF100C0D}, {0xFF2B1C3A, 0xFF0B0809},
    {0xFF1C3A2E, 0xFF100C0D}, {0xFF3A301C, 0xFF0B0809},
};

// |seed| modulo the table, without overflow for the most negative seed.
int placeholderRow(int seed)
{
    return int(std::abs(qint64(seed)) % qint64(std::size(kPlaceholderGradients)));
}

// FNV-1a over the UTF-16 text: the same on every run and every platform.
int stableHash(const QString& text)
{
    quint32 h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Loads on the GUI thread (the cache lives there) and hands the picture to
// the image reader, whichever thread asked for it. A picture that cannot be
// had is an expected answer, not an error: it comes back empty (no texture),
// which the views show as their placeholder. An error string would make
// every image item print a warning for each missing poster.
class ArtImageResponse : public QQuickImageResponse
{
    Q_OBJECT
public:
    explicit ArtImageResponse(ArtImage source) : m_source(std::move(source)) {}

    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    Q_INVOKABLE void start()
    {
        detach(run(QPointer<ArtImageResponse>(this), m_source), QStringLiteral("art"));
    }

private:
    static QCoro::Task<void> run(QPointer<ArtImageResponse> self, ArtImage source)
    {
        QImage image;
        if (DiskArtCache* cache = DiskArtCache::instance()) {
            auto loading = cache->load(source.path, source.width);
            const std::optional<QByteArray> bytes = co_await std::move(loading);
            if (bytes && !bytes->isEmpty()) {
                auto decoding = QtConcurrent::run([data = *bytes]() {
                    QImage decoded = QImage::fromData(data);
                    decoded.setDevicePixelRatio(1.0);
                    return decoded;
                });
                image = co_await std::move(decoding);
            }
        }
        if (!self)
            co_return;
        self->m_image = std::move(image);
        Q_EMIT self->finished();
    }

    ArtImage m_source;
    QImage m_image;
};

// The answer for an id that names no picture: empty, like a missing one.
class NoArtResponse : public QQuickImageResponse
{
public:
    QQuickTextureFactory* textureFactory() const override { return nullptr; }
    void emitLater()
    {
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }
};

// Gradient row `row` as a small picture, top-left to bottom-right, for a
// view to stretch over its box.
QImage placeholderImage(int row)
{
    const Gradient& g = kPlaceholderGradients[row];
    constexpr int kSide = 64;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, kSide, kSide);
    gradient.setColorAt(0, QColor::fromRgba(g.from));
    gradient.setColorAt(1, QColor::fromRgba(g.to));
    p.fillRect(image.rect(), gradient);
    p.end();
    return image;
}

// The five placeholder pictures of one window's scene graph: made on its
// render thread the first time a placeholder is drawn there, shared by all
// its placeholders, and freed with the graph.
using PlaceholderTextures = std::array<QSGTexture*, std::size(kPlaceholderGradients)>;
QMutex placeholderLock;
QHash<QQuickWindow*, PlaceholderTextures>& placeholderTextures()
{
    static QHash<QQuickWindow*, PlaceholderTextures> all;
    return all;
}

QSGTexture* placeholderTexture(QQuickWindow* window, int row)
{
    QMutexLocker lock(&placeholderLock);
    auto& all = placeholderTextures();
    auto it = all.find(window);
    if (it == all.end()) {
        it = all.insert(window, PlaceholderTextures{});
        QObject::connect(
            window, &QQuickWindow::sceneGraphInvalidated, window,
            [window] {
                QMutexLocker lock(&placeholderLock);
                for (QSGTexture* t : placeholderTextures().take(window))
                    delete t;
            },
            Qt::DirectConnection);
    }
    QSGTexture*& texture = (*it)[row];
    if (!texture)
        texture =
            window->createTextureFromImage(placeholderImage(row), QQuickWindow::TextureCanUseAtlas);
    return texture;
}

// A texture drawn over part of a box with rounded corners: the triangles
// of the part of `target` inside the box's rounded outline, each point of
// `target` sampling the matching point of `source` (in the texture's
// pixels). Blended only where the texture has alpha or the node is seen
// through, as an image node is.
class RoundedTextureNode : public QSGGeometryNode
{
public:
    RoundedTextureNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0)
    {
        setGeometry(&m_geometry);
        setMaterial(&m_material);
        setOpaqueMaterial(&m_opaque);
    }

    void show(QSGTexture* texture, const QRectF& target, const QRectF& source, const QRectF& box,
              qreal radius, QSGTexture::Filtering filtering)
    {
        if (!texture || target.isEmpty() || source.isEmpty()) {
            hide();
            return;
        }
        const QSize size = texture->textureSize();
        const QRectF sub = texture->normalizedTextureSubRect();
        const qreal sx = size.width() > 0 ? sub.width() / size.width() : 0;
        const qreal sy = size.height() > 0 ? sub.height() / size.height() : 0;
        const QRectF normalised(sub.x() + source.x() * sx, sub.y() + source.y() * sy,
                                source.width() * sx, source.height() * sy);
        QList<RoundedSpan> outline = roundedOutline(box, radius);
        if (outline.isEmpty())
            outline = {{box.top(), box.left(), box.right()},
                       {box.bottom(), box.left(), box.right()}};
        setTexturedSpanStrip(&m_geometry, cutToRect(outline, target), target, normalised);
        for (QSGOpaqueTextureMaterial* m :
             {static_cast<QSGOpaqueTextureMaterial*>(&m_material), &m_opaque}) {
            m->setTexture(texture);
            m->setFiltering(filtering);
        }
        markDirty(DirtyGeometry | DirtyMaterial);
    }

    void hide()
    {
        if (m_geometry.vertexCount() == 0)
            return;
        m_geometry.allocate(0);
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QSGOpaqueTextureMaterial m_opaque;
};

// A rounded picture's node: it asks the image's texture provider for the
// picture on each frame, before the frame is drawn, since the image may
// hand its provider a new picture after this node's item was synchronised.
class RoundedPictureNode : public RoundedTextureNode
{
public:
    RoundedPictureNode() { setFlag(UsePreprocess); }

    struct Layout
    {
        QSizeF size;
        qreal radius = 0;
        int fillMode = 0;
        int horizontal = Qt::AlignHCenter;
        int vertical = Qt::AlignVCenter;
        bool smooth = true;
        bool operator==(const Layout&) const = default;
    };

    void set(QSGTextureProvider* provider, const Layout& layout)
    {
        m_provider = provider;
        if (layout == m_layout)
            return;
        m_layout = layout;
        m_shown = nullptr;
        preprocess();
    }

    void preprocess() override
    {
        QSGTexture* texture = m_provider ? m_provider->texture() : nullptr;
        if (texture && texture == m_shown && texture->textureSize() == m_shownSize)
            return;
        m_shown = texture;
        if (!texture) {
            hide();
            return;
        }
        m_shownSize = texture->textureSize();
        QRectF target, source;
        place(m_layout, m_shownSize, &target, &source);
        const QRectF box(QPointF(0, 0), m_layout.size);
        show(texture, target, source, box, m_layout.radius,
             m_layout.smooth ? QSGTexture::Linear : QSGTexture::Nearest);
    }

private:
    // Where an image of this layout draws a picture of `pixels`, and the
    // part of the picture it draws there, as the image itself computes
    // them for stretch, fit and crop (the other modes draw stretched).
    static void place(const Layout& l, const QSize& pixels, QRectF* target, QRectF* source)
    {
        const qreal w = l.size.width(), h = l.size.height();
        const qreal pw = pixels.width(), ph = pixels.height();
        *target = QRectF(0, 0, w, h);
        *source = QRectF(0, 0, pw, ph);
        if (pw <= 0 || ph <= 0)
            return;
        const qreal wscale = w / pw, hscale = h / ph;
        if (l.fillMode == 1 /* PreserveAspectFit */) {
            const qreal paintedW = wscale <= hscale ? w : hscale * pw;
            const qreal paintedH = wscale <= hscale ? wscale * ph : h;
            int x = 0, y = 0;
            if (l.horizontal == Qt::AlignHCenter)
                x = qCeil((w - paintedW) / 2.);
            else if (l.horizontal == Qt::AlignRight)
                x = qCeil(w - paintedW);
            if (l.vertical == Qt::AlignVCenter)
                y = qCeil((h - paintedH) / 2.);
            else if (l.vertical == Qt::AlignBottom)
                y = qCeil(h - paintedH);
            *target = QRectF(x, y, paintedW, paintedH);
        } else if (l.fillMode == 2 /* PreserveAspectCrop */) {
            if (wscale > hscale) {
                const int src = int((hscale / wscale) * ph);
                int y = 0;
                if (l.vertical == Qt::AlignVCenter)
                    y = qCeil((ph - src) / 2.);
                else if (l.vertical == Qt::AlignBottom)
                    y = qCeil(ph - src);
                *source = QRectF(0, y, pw, src);
            } else {
                const int src = int((wscale / hscale) * pw);
                int x = 0;
                if (l.horizontal == Qt::AlignHCenter)
                    x = qCeil((pw - src) / 2.);
                else if (l.horizontal == Qt::AlignRight)
                    x = qCeil(pw - src);
                *source = QRectF(x, 0, src, ph);
            }
        }
    }

    QPointer<QSGTextureProvider> m_provider;
    Layout m_layout;
    QSGTexture* m_shown = nullptr;
    QSize m_shownSize;
};

} // namespace

QUrl ArtImage::url() const
{
    const QString w = width ? QString::number(*width) : QStringLiteral("n");
    const QByteArray p =
        path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(kProviderPrefix + w + QLatin1Char('/') + QString::fromLatin1(p));
}

std::optional<ArtImage> ArtImage::fromId(const QString& id)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    ArtImage out;
    const QString w = id.left(slash);
    if (w != QLatin1String("n")) {
        bool ok = false;
        const int width = w.toInt(&ok);
        if (!ok)
            return std::nullopt;
        out.width = width;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        id.mid(slash + 1).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    out.path = QString::fromUtf8(*decoded);
    return out;
}

int artPlaceholderSeed(const QVariant& seed, const QString& label, const QString& path)
{
    if (seed.isValid() && !seed.isNull())
        return seed.toInt();
    return stableHash(!label.isEmpty() ? label : path);
}

int ArtHelper::bucket(int width) const
{
    return art::bucket(width);
}

QUrl ArtHelper::source(const QString& path, int width) const
{
    if (path.isEmpty())
        return {};
    return ArtImage{path, width > 0 ? std::optional<int>(width) : std::nullopt}.url();
}

int ArtHelper::placeholderSeed(const QVariant& seed, const QString& label,
                               const QString& path) const
{
    return artPlaceholderSeed(seed, label, path);
}

QVariantList ArtHelper::placeholderGradient(int seed) const
{
    const Gradient& g = kPlaceholderGradients[placeholderRow(seed)];
    return {QColor::fromRgba(g.from), QColor::fromRgba(g.to)};
}

QQuickItem* ArtHelper::roundPicture(QQuickItem* image, qreal radius) const
{
    if (!image || !image->parentItem())
        return nullptr;
    auto* rounded = new ArtRoundedPicture(image->parentItem());
    // The image's parent owns it, not the script that asked for it.
    QQmlEngine::setObjectOwnership(rounded, QQmlEngine::CppOwnership);
    rounded->setSource(image);
    rounded->setRadius(radius);
    rounded->stackAfter(image);
    image->setVisible(false);
    return rounded;
}

QUrl ArtHelper::placeholderSource(int seed) const
{
    return QUrl(QStringLiteral("image://artplaceholder/%1").arg(placeholderRow(seed)));
}

ArtPlaceholderItem::ArtPlaceholderItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void ArtPlaceholderItem::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    Q_EMIT labelChanged();
    if (isComponentComplete())
        _makeLabel();
}

void ArtPlaceholderItem::setSeed(int seed)
{
    if (m_seed == seed)
        return;
    const bool sameRow = placeholderRow(seed) == placeholderRow(m_seed);
    m_seed = seed;
    Q_EMIT seedChanged();
    if (!sameRow)
        update();
}

void ArtPlaceholderItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void ArtPlaceholderItem::componentComplete()
{
    QQuickItem::componentComplete();
    _makeLabel();
}

void ArtPlaceholderItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void ArtPlaceholderItem::_makeLabel()
{
    if (m_hasLabel || m_label.isEmpty())
        return;
    QQmlEngine* engine = qmlEngine(this);
    QQmlContext* context = qmlContext(this);
    if (!engine || !context)
        return;
    // The label's view, compiled once per engine; it reads the label and
    // the box from its parent, this item.
    static QHash<QQmlEngine*, QPointer<QQmlComponent>> components;
    QPointer<QQmlComponent>& component = components[engine];
    if (!component)
        component =
            new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/Ombla/ArtPlaceholderLabel.qml")),
                              QQmlComponent::PreferSynchronous, engine);
    QObject* made = component->beginCreate(context);
    auto* text = qobject_cast<QQuickItem*>(made);
    if (!text) {
        delete made;
        qWarning("ArtPlaceholderLabel: %s", qPrintable(component->errorString()));
        return;
    }
    // A made object has no owner of its own: without this item as its
    // parent it would outlive the placeholder.
    text->setParent(this);
    text->setParentItem(this);
    component->completeCreate();
    m_hasLabel = true;
}

QSGNode* ArtPlaceholderItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (width() <= 0 || height() <= 0 || !window()) {
        delete old;
        return nullptr;
    }
    QSGTexture* texture = placeholderTexture(window(), placeholderRow(m_seed));
    if (m_radius > 0) {
        auto* rounded = dynamic_cast<RoundedTextureNode*>(old);
        if (!rounded) {
            delete old;
            rounded = new RoundedTextureNode;
        }
        const QRectF box(0, 0, width(), height());
        rounded->show(texture, box, QRectF(QPointF(0, 0), texture->textureSize()), box, m_radius,
                      QSGTexture::Linear);
        return rounded;
    }
    auto* node = dynamic_cast<QSGImageNode*>(old);
    if (!node) {
        delete old;
        node = window()->createImageNode();
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(texture);
    node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    node->setRect(0, 0, width(), height());
    return node;
}

ArtRoundedPicture::ArtRoundedPicture(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void ArtRoundedPicture::setSource(QQuickItem* source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        // The picture lies where the image lies and fades with it, and is
        // laid out again when the image's way of filling its box changes.
        for (const auto signal :
             {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::zChanged,
              &QQuickItem::widthChanged, &QQuickItem::heightChanged, &QQuickItem::opacityChanged})
            connect(source, signal, this, &ArtRoundedPicture::_follow);
        connect(source, &QQuickItem::smoothChanged, this, &QQuickItem::update);
        const QMetaObject* type = source->metaObject();
        const QMetaMethod relayout =
            staticMetaObject.method(staticMetaObject.indexOfSlot("update()"));
        for (const char* name : {"fillMode", "horizontalAlignment", "verticalAlignment"}) {
            const int index = type->indexOfProperty(name);
            if (index >= 0 && type->property(index).hasNotifySignal())
                connect(source, type->property(index).notifySignal(), this, relayout);
        }
        _follow();
    }
    Q_EMIT sourceChanged();
    update();
}

void ArtRoundedPicture::_follow()
{
    if (!m_source)
        return;
    setPosition(m_source->position());
    setSize(m_source->size());
    setZ(m_source->z());
    setOpacity(m_source->opacity());
}

void ArtRoundedPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void ArtRoundedPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* ArtRoundedPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGTextureProvider* provider =
        m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (!provider || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<RoundedPictureNode*>(old);
    if (!node)
        node = new RoundedPictureNode;
    // Read while the GUI thread waits for this synchronisation.
    RoundedPictureNode::Layout layout;
    layout.size = size();
    layout.radius = m_radius;
    layout.fillMode = m_source->property("fillMode").toInt();
    layout.horizontal = m_source->property("horizontalAlignment").toInt();
    layout.vertical = m_source->property("verticalAlignment").toInt();
    layout.smooth = m_source->smooth();
    node->set(provider, layout);
    return node;
}

QImage ArtPlaceholderProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    bool ok = false;
    const int row = id.toInt(&ok);
    QImage image = placeholderImage(ok ? placeholderRow(row) : 0);
    if (size)
        *size = image.size();
    return image;
}

QQuickImageResponse* ArtImageProvider::requestImageResponse(const QString& id, const QSize&)
{
    const auto source = ArtImage::fromId(id);
    if (!source) {
        auto* none = new NoArtResponse;
        none->emitLater();
        return none;
    }
    auto* response = new ArtImageResponse(*source);
    // The reader may ask from its own thread; the cache answers on the GUI one.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        response->moveToThread(QCoreApplication::instance()->thread());
    QMetaObject::invokeMethod(response, "start", Qt::QueuedConnection);
    return response;
}

} // namespace ombla

#include "art_view.moc"

#include "moc_art_view.cpp"
