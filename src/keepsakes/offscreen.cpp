#include "keepsakes/offscreen.h"

#include "core/app_log.h"
#include "core/first_within.h"
#include "core/theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QtConcurrent>

#include <coroutine>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace ombla::keepsakes {

namespace {

constexpr qreal kRatio = 2.0;

std::runtime_error offscreenFailure(const QString& what)
{
    return std::runtime_error(what.toStdString());
}

// Resumes the awaiting coroutine after the events queued so far: one turn
// of the event loop, whatever the clock does.
struct NextTurn
{
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const {}
};

// Everything one picture owns, released in the order the scene graph needs
// (its resources go with the render control while the context is current,
// the window after it) by the destructor, so a failure at any step leaves
// nothing of the picture behind. The GL context and surface are shared.
struct Tree
{
    std::shared_ptr<OffscreenGl> gl;
    std::unique_ptr<QQuickRenderControl> control;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    std::unique_ptr<QQuickItem> stage;
    std::unique_ptr<QObject> view;

    ~Tree()
    {
        if (gl)
            gl->context()->makeCurrent(gl->surface());
        // The view goes first, replaced by nothing: every item of it is
        // deleted while its window and the scene graph still exist.
        view.reset();
        stage.reset();
        control.reset();
        window.reset();
        target.reset();
        if (gl)
            gl->context()->doneCurrent();
    }

    // A pass lays the tree out and brings its scene graph up to date; only
    // the last one also draws it, for the capture. Drawing the first pass
    // too cost a whole second raster of the picture, with nothing of it
    // kept.
    void framePass(bool draw)
    {
        makeCurrent();
        control->polishItems();
        control->beginFrame();
        control->sync();
        if (draw)
            control->render();
        control->endFrame();
    }
    void makeCurrent()
    {
        if (!gl->context()->makeCurrent(gl->surface()))
            throw offscreenFailure(QStringLiteral("the GL context cannot be made current"));
    }
};

// The surroundings every picture is drawn in: text that sets no colour is
// white, in the theme's family with the emoji fallbacks.
std::unique_ptr<QQuickItem> makeStage(QQmlEngine* engine, QSizeF size)
{
    QQmlComponent component(engine);
    component.setData("import Ombla\nOffscreenStage {}", QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* stage = qobject_cast<QQuickItem*>(made.get());
    if (!stage)
        throw offscreenFailure(QStringLiteral("the picture's stage cannot be built: ") +
                               component.errorString());
    made.release();
    QQmlEngine::setObjectOwnership(stage, QQmlEngine::CppOwnership);
    const ThemeData theme = buildTheme();
    QFont font = QGuiApplication::font();
    font.setFamilies(QStringList{theme.fontFamily} + theme.fallbackFonts);
    stage->setProperty("font", font);
    stage->setSize(size);
    return std::unique_ptr<QQuickItem>(stage);
}

std::unique_ptr<QObject> makeView(QQmlComponent* view, const QVariantMap& properties,
                                  QQuickItem* stage, QSizeF size)
{
    QQmlContext* context = view->creationContext();
    if (!context)
        context = qmlEngine(stage)->rootContext();
    std::unique_ptr<QObject> made(view->beginCreate(context));
    if (!made) {
        throw offscreenFailure(QStringLiteral("the view cannot be built: ") + view->errorString());
    }
    QQmlEngine::setObjectOwnership(made.get(), QQmlEngine::CppOwnership);
    view->setInitialProperties(made.get(), properties);
    if (auto* item = qobject_cast<QQuickItem*>(made.get())) {
        item->setParentItem(stage);
        item->setSize(size);
    }
    view->completeCreate();
    if (view->isError())
        throw offscreenFailure(QStringLiteral("the view cannot be built: ") + view->errorString());
    if (!qobject_cast<QQuickItem*>(made.get()))
        throw offscreenFailure(QStringLiteral("the view is not a visual item"));
    return made;
}

} // namespace

std::shared_ptr<OffscreenGl> OffscreenGl::create()
{
    std::shared_ptr<OffscreenGl> gl(new OffscreenGl);
    gl->m_context = std::make_unique<QOpenGLContext>();
    gl->m_context->setFormat(QSurfaceFormat::defaultFormat());
    if (!gl->m_context->create())
        throw offscreenFailure(QStringLiteral("no GL context for the picture"));
    gl->m_surface = std::make_unique<QOffscreenSurface>();
    gl->m_surface->setFormat(gl->m_context->format());
    gl->m_surface->create();
    if (!gl->m_surface->isValid() || !gl->m_context->makeCurrent(gl->m_surface.get()))
        throw offscreenFailure(QStringLiteral("no surface for the picture"));
    gl->m_context->doneCurrent();
    return gl;
}

OffscreenGl::~OffscreenGl()
{
    // The context goes before the surface it was last current on.
    m_context.reset();
    m_surface.reset();
}

QCoro::Task<QImage> renderOffscreenImage(QPointer<QQmlComponent> view, QVariantMap properties,
                                         QSizeF logicalSize, std::shared_ptr<OffscreenGl> gl)
{
    if (!view)
        throw offscreenFailure(QStringLiteral("no view to render"));
    if (logicalSize.width() <= 0 || logicalSize.height() <= 0)
        throw offscreenFailure(QStringLiteral("the picture has no size"));
    QQmlEngine* engine = qmlEngine(view);
    if (!engine)
        engine = view->engine();
    if (!engine)
        throw offscreenFailure(QStringLiteral("the view has no engine"));
    const QSize pixels((logicalSize * kRatio).toSize());

    Tree tree;
    tree.gl = gl ? std::move(gl) : OffscreenGl::create();
    tree.makeCurrent();

    tree.control = std::make_unique<QQuickRenderControl>();
    tree.window = std::make_unique<QQuickWindow>(tree.control.get());
    tree.window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(tree.gl->context()));
    tree.window->setColor(Qt::transparent);
    tree.window->resize(logicalSize.toSize());
    if (!tree.control->initialize())
        throw offscreenFailure(QStringLiteral("the picture's scene graph cannot start"));

    tree.target = std::make_unique<QOpenGLFramebufferObject>(
        pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!tree.target->isValid())
        throw offscreenFailure(QStringLiteral("no render target for the picture"));
    QQuickRenderTarget target =
        QQuickRenderTarget::fromOpenGLTexture(tree.target->texture(), pixels);
    target.setDevicePixelRatio(kRatio);
    tree.window->setRenderTarget(target);

    tree.stage = makeStage(engine, logicalSize);
    tree.stage->setParentItem(tree.window->contentItem());
    tree.window->contentItem()->setSize(logicalSize);
    tree.view = makeView(view, properties, tree.stage.get(), logicalSize);

    // Two passes with a turn of the event loop between them: what the first
    // pass laid out (text metrics, images the cache had) settles in the
    // second.
    tree.framePass(false);
    co_await NextTurn{};
    if (!view)
        throw offscreenFailure(QStringLiteral("the view went away while it was drawn"));
    tree.framePass(true);

    tree.makeCurrent();
    QImage picture = tree.target->toImage(true);
    if (picture.isNull() || picture.size() != pixels)
        throw offscreenFailure(QStringLiteral("the picture cannot be read back"));
    picture.setDevicePixelRatio(kRatio);
    co_return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCoro::Task<QByteArray> encodeOffscreenPng(QImage picture)
{
    auto encoding = QtConcurrent::run([picture = std::move(picture)]() {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (picture.isNull() || !picture.save(&buffer, "PNG"))
            bytes.clear();
        return bytes;
    });
    QByteArray bytes = co_await std::move(encoding);
    if (bytes.isEmpty())
        throw offscreenFailure(QStringLiteral("the picture cannot be encoded"));
    co_return bytes;
}

QCoro::Task<QByteArray> renderOffscreenPng(QPointer<QQmlComponent> view, QVariantMap properties,
                                           QSizeF logicalSize, std::shared_ptr<OffscreenGl> gl)
{
    QImage picture = co_await renderOffscreenImage(std::move(view), std::move(properties),
                                                   logicalSize, std::move(gl));
    co_return co_await encodeOffscreenPng(std::move(picture));
}

// ---- warming the image cache ------------------------------------------------------

namespace {

// Ends the wait once the image is no longer loading.
class ImageSettled : public QObject
{
    Q_OBJECT
public:
    explicit ImageSettled(QObject* image) : m_image(image) {}
    bool settled() const
    {
        if (!m_image)
            return true;
        // Image.Null 0, Ready 1, Loading 2, Error 3.
        return m_image->property("status").toInt() != 2;
    }
    QCoro::Task<void> wait()
    {
        if (settled())
            co_return;
        const QMetaObject* meta = m_image->metaObject();
        const QMetaMethod notify = meta->property(meta->indexOfProperty("status")).notifySignal();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("check()"));
        connect(m_image, notify, this, slot);
        connect(m_image, &QObject::destroyed, this, &ImageSettled::check);
        co_await qCoro(this, &ImageSettled::done);
    }
Q_SIGNALS:
    void done();
public Q_SLOTS:
    void check()
    {
        if (settled()) {
            if (m_image)
                disconnect(m_image, nullptr, this, nullptr);
            Q_EMIT done();
        }
    }

private:
    QPointer<QObject> m_image;
};

QCoro::Task<bool> settle(std::shared_ptr<ImageSettled> watch)
{
    co_await watch->wait();
    co_return true;
}

// Holds one warming image where the pictures' views stand: in a window of
// its own at the pictures' pixel ratio, with a render control so that it
// is never shown, and never drawn (no GL). The image cache keys a picture
// by the size the view asks its image provider for, and Qt 6.4 asks for
// the source size times the window's pixel ratio even when the view sets
// none (-2 x -2 at ratio 2, -1 x -1 outside a window): warmed outside such
// a window, the picture sat in the cache under a key no card asked for, so
// every card loaded it anew, too late for its picture.
class WarmHost : public QObject
{
public:
    WarmHost()
    {
        control = std::make_unique<QQuickRenderControl>();
        window = std::make_unique<QQuickWindow>(control.get());
        QQuickRenderTarget target = QQuickRenderTarget::fromPaintDevice(&device);
        target.setDevicePixelRatio(kRatio);
        window->setRenderTarget(target);
    }
    ~WarmHost() override
    {
        image.reset();
        control.reset();
        window.reset();
    }
    QQuickItem* stage() const { return window->contentItem(); }

    std::unique_ptr<QObject> image;

private:
    QImage device{1, 1, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<QQuickRenderControl> control;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

QCoro::Task<void> precacheOffscreen(QQmlEngine* engine, QUrl source, WarmImages* keep)
{
    if (!engine || source.isEmpty())
        co_return;
    auto host = std::make_unique<WarmHost>();
    QQmlComponent component(engine);
    // The cache's key holds how the view fills its box too: the artwork
    // views and the avatars crop.
    component.setData("import QtQuick\nImage { asynchronous: true; cache: true; fillMode: "
                      "Image.PreserveAspectCrop }",
                      QUrl());
    host->image.reset(component.create());
    auto* image = qobject_cast<QQuickItem*>(host->image.get());
    if (!image) {
        appLog().warn(QStringLiteral("offscreen"),
                      QStringLiteral("no image to warm the cache with"),
                      {{"error", component.errorString().toStdString()}});
        co_return;
    }
    QQmlEngine::setObjectOwnership(image, QQmlEngine::CppOwnership);
    image->setParentItem(host->stage());
    image->setProperty("source", source);
    auto watch = std::make_shared<ImageSettled>(image);
    try {
        co_await firstWithin(settle(watch), kPrecacheLimitMs);
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("offscreen"), QStringLiteral("an image not warmed"),
                      {{"error", e.what()}});
    }
    if (keep)
        keep->push_back(std::move(host));
    else
        host.release()->deleteLater();
}

QCoro::Task<void> precacheOffscreen(QQmlEngine* engine, QUrl source)
{
    return precacheOffscreen(engine, std::move(source), nullptr);
}

} // namespace ombla::keepsakes

#include "offscreen.moc"
