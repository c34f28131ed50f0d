#pragma once

// Pictures of views that are never shown: a view is built in a render tree
// of its own (its own window, render control and scene graph, none of them
// on screen, on a GL context that the pictures of one export may share),
// laid out twice and drawn at pixel ratio 2, read back and encoded as PNG,
// and the whole tree is torn down again. Artwork the view will show can be
// loaded into the shared image cache beforehand, so that the view finds it
// decoded.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

class QOffscreenSurface;
class QOpenGLContext;
class QQmlEngine;
class QObject;

namespace ombla::keepsakes {

// The GL context and the surface pictures are drawn with: a heavy thing to
// make (a good part of a picture's time with software GL), and no part of
// any picture's tree, so the pictures of one export share one. Each
// picture still builds and tears down its own window, render control,
// scene graph and target on it.
class OffscreenGl
{
public:
    // Fails when no GL context or surface can be had.
    static std::shared_ptr<OffscreenGl> create();
    ~OffscreenGl();
    QOpenGLContext* context() const { return m_context.get(); }
    QOffscreenSurface* surface() const { return m_surface.get(); }

private:
    OffscreenGl() = default;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
};

// The picture of view (built with these initial properties) at logicalSize,
// as PNG bytes of exactly twice that size in pixels. Fails when the view
// cannot be built, when the GL objects cannot be made, or when the picture
// cannot be read back or encoded; the tree is torn down in every case.
// Without gl the picture makes a GL context of its own.
QCoro::Task<QByteArray> renderOffscreenPng(QPointer<QQmlComponent> view, QVariantMap properties,
                                           QSizeF logicalSize,
                                           std::shared_ptr<OffscreenGl> gl = nullptr);
// The same picture before encoding.
QCoro::Task<QImage> renderOffscreenImage(QPointer<QQmlComponent> view, QVariantMap properties,
                                         QSizeF logicalSize,
                                         std::shared_ptr<OffscreenGl> gl = nullptr);
// picture as PNG bytes, encoded on a worker thread so that the window's
// own frames go on meanwhile. Fails when the encoder yields nothing.
QCoro::Task<QByteArray> encodeOffscreenPng(QImage picture);

// Loads the image at source into the shared image cache. Completes on the
// first image, on a failure or after kPrecacheLimitMs, whichever comes
// first; it never fails. The image stays in the cache under the cache's
// own rules.
inline constexpr qint64 kPrecacheLimitMs = 8000;
QCoro::Task<void> precacheOffscreen(QQmlEngine* engine, QUrl source);

// The cache drops unreferenced images past a small budget (a few posters),
// so a caller that renders several views from one set of warmed images
// keeps them referenced until it is done: each holder keeps one image.
using WarmImages = std::vector<std::unique_ptr<QObject>>;
QCoro::Task<void> precacheOffscreen(QQmlEngine* engine, QUrl source, WarmImages* keep);

} // namespace ombla::keepsakes
