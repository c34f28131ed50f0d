/*
 * Draws libmpv's picture inside a Qt Quick scene and lays text subtitles over it. The item lives
 * on the event loop and the renderer on the render thread; the renderer picks up the player's
 * handle in synchronize() and makes its context in the next render(). News travels back as queued
 * calls through a shared RenderPoster, which asks the item for a frame and tells the player when a
 * context came or went. The player's own signals drive the overlay's text and the request to keep
 * the screen awake.
 */
#include "playback/mpv_video_item.h"

#include "playback/mpv_playback.h"
#include "playback/screen_keep_awake.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPainterPath>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <mpv/render_gl.h>

namespace ombla {

namespace {

// Lives on the event loop; libmpv's threads and the render thread only
// post to it, and it outlives whichever of the item and the renderer goes
// last.
class RenderPoster : public QObject
{
    Q_OBJECT
public:
    // Either object may be gone by the time a queued call arrives; the pointer is then null and
    // the call does nothing.
    QPointer<QQuickItem> item;
    QPointer<MpvPlayback> playback;
    // This method, ready() and lost() are invoked by name as strings, so a rename or a missing
    // Q_INVOKABLE shows only at run time.
    Q_INVOKABLE void update()
    {
        if (item)
            item->update();
    }
    Q_INVOKABLE void ready()
    {
        if (playback)
            playback->rendererReady();
    }
    Q_INVOKABLE void lost()
    {
        if (playback)
            playback->rendererLost();
    }
};

// libmpv looks up its OpenGL functions through this, which works only on a thread with a current
// context, as the render thread has while it draws.
void* _procAddress(void*, const char* name)
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void*>(gl->getProcAddress(name)) : nullptr;
}

// libmpv may call this from any thread and forbids calls into its API from here, so it does no
// more than queue an update. The raw pointer stays valid because the renderer holds the poster
// until it has cleared the callback.
void _onUpdate(void* poster)
{
    QMetaObject::invokeMethod(static_cast<RenderPoster*>(poster), "update", Qt::QueuedConnection);
}

class MpvRenderer final : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(std::shared_ptr<RenderPoster> poster) : m_poster(std::move(poster)) {}

    ~MpvRenderer() override
    {
        // On the render thread, with the context current: first no more
        // update calls, then the context, then (through the shared handle,
        // on a worker) the player.
        if (m_ctx) {
            mpv_render_context_set_update_callback(m_ctx, nullptr, nullptr);
            --m_handle->renderContexts;
            // This count only rises here, so the player can compare it with the value it kept at
            // its last load.
            ++m_handle->renderDrops;
            mpv_render_context_free(m_ctx);
            // The scene graph may drop its renderers and make new ones (a
            // hidden window, a rebuilt scene graph): libmpv's video output
            // went with this context.
            QMetaObject::invokeMethod(m_poster.get(), "lost", Qt::QueuedConnection);
        }
    }

    // The event loop's thread is blocked while this runs, so the item and its player can be read
    // from the render thread. A handle that is still null is asked for again at the next call.
    void synchronize(QQuickFramebufferObject* item) override
    {
        auto* video = static_cast<MpvVideoItem*>(item);
        if (!m_handle && video->playback())
            m_handle = video->playback()->handle();
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        // The context can only be made here, where the scene graph's OpenGL context is current.
        if (!m_ctx && m_handle)
            _create();
        if (!m_ctx)
            return;
        QOpenGLFramebufferObject* target = framebufferObject();
        // The last 0 leaves the framebuffer's internal format unstated.
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_ctx, params);
        // libmpv leaves its own GL state behind; the scene graph expects
        // its own.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void _create()
    {
        mpv_opengl_init_params gl{&_procAddress, nullptr};
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        // Letting go of the handle makes the next synchronize() fetch it again, so a later frame
        // makes a new attempt.
        if (mpv_render_context_create(&m_ctx, m_handle->get(), params) < 0) {
            m_ctx = nullptr;
            m_handle.reset();
            return;
        }
        ++m_handle->renderContexts;
        mpv_render_context_set_update_callback(m_ctx, &_onUpdate, m_poster.get());
        // Posted only after the context exists, because the player loads its file on this message
        // and vo=libmpv cannot open one before.
        QMetaObject::invokeMethod(m_poster.get(), "ready", Qt::QueuedConnection);
    }

    std::shared_ptr<RenderPoster> m_poster;
    // Keeps the player alive while a context exists: members are released after the destructor's
    // body, so the context is freed first, as libmpv requires.
    std::shared_ptr<MpvHandle> m_handle;
    mpv_render_context* m_ctx = nullptr;
};

// The last owner may be the renderer on the render thread, but a QObject has to be destroyed on
// its own thread. The deleter therefore uses deleteLater() in place of a plain delete.
std::shared_ptr<RenderPoster> _makePoster(MpvVideoItem* item, MpvPlayback* playback)
{
    auto* p = new RenderPoster;
    p->item = item;
    p->playback = playback;
    return std::shared_ptr<RenderPoster>(p, [](RenderPoster* x) { x->deleteLater(); });
}

} // namespace

MpvVideoItem::MpvVideoItem(MpvPlayback* playback, const SubtitleStyle& style, QQuickItem* parent)
    : QQuickFramebufferObject(parent), m_playback(playback),
      m_keepAwake(std::make_unique<ScreenKeepAwake>())
{
    // libmpv draws flipped for OpenGL's bottom-up rows (FLIP_Y); the item
    // shows its texture top-down, so it mirrors it back.
    setMirrorVertically(true);
    m_poster = _makePoster(this, playback);
    m_subtitles = new SubtitleOverlay(style, this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MpvVideoItem::_onAppState);
    if (playback) {
        // When libmpv draws the subtitle bitmaps itself, the overlay gets an empty text, which
        // also clears a line left from an earlier text track.
        connect(playback, &MpvPlayback::subtitleTextChanged, this, [this] {
            if (m_playback)
                m_subtitles->setText(m_playback->viewDrawsSubtitles() ? m_playback->subtitleText()
                                                                      : QString());
        });
        connect(playback, &PlaybackController::changed, this, &MpvVideoItem::_onPlaybackChanged);
        // The renderer makes its context once libmpv is up; a frame asks
        // for it.
        connect(playback, &MpvPlayback::started, this, &QQuickItem::update);
    }
}

MpvVideoItem::~MpvVideoItem() = default;

MpvPlayback* MpvVideoItem::playback() const
{
    return m_playback.data();
}

// Each renderer the scene graph asks for shares the item's one poster. The cast undoes the
// header's plain QObject type, as RenderPoster is known only in this file.
QQuickFramebufferObject::Renderer* MpvVideoItem::createRenderer() const
{
    return new MpvRenderer(std::static_pointer_cast<RenderPoster>(m_poster));
}

QSGNode* MpvVideoItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    // Another graphics API (an offscreen view test): nothing to draw, and
    // no complaint from the base class.
    if (!window() || window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        // The old node belongs to this function once it is passed in, so returning null without
        // deleting it would leak it.
        delete node;
        return nullptr;
    }
    return QQuickFramebufferObject::updatePaintNode(node, data);
}

void MpvVideoItem::setPauseInBackground(bool on)
{
    if (on == m_pauseInBackground)
        return;
    m_pauseInBackground = on;
    Q_EMIT pauseInBackgroundChanged();
}

bool MpvVideoItem::isAway(Qt::ApplicationState state)
{
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

// This only pauses; nothing here resumes playback when the app comes back.
void MpvVideoItem::_onAppState(Qt::ApplicationState state)
{
    if (m_pauseInBackground && isAway(state) && m_playback && m_playback->state().playing)
        detach(m_playback->pause(), QStringLiteral("mpv"));
}

// Minimizing a window need not change the application's state, so it is passed on as if the app
// were hidden.
void MpvVideoItem::_onWindowVisibility()
{
    QQuickWindow* w = window();
    if (!w)
        return;
    const auto v = w->visibility();
    if (v == QWindow::Minimized || v == QWindow::Hidden)
        _onAppState(Qt::ApplicationHidden);
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        // Without this, the window the item has left could still pause playback. On the first
        // scene there is no connection yet, and disconnecting an empty one does nothing.
        disconnect(m_visibility);
        if (value.window)
            m_visibility = connect(value.window, &QWindow::visibilityChanged, this,
                                   &MpvVideoItem::_onWindowVisibility);
    }
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        m_subtitles->setSize(size());
    QQuickFramebufferObject::itemChange(change, value);
}

void MpvVideoItem::_onPlaybackChanged()
{
    if (m_playback)
        m_keepAwake->setWanted(m_playback->state().playing);
}

QQuickItem* MpvPlayback::buildVideo(const SubtitleStyle& style, QQuickItem* parent)
{
    return new MpvVideoItem(this, style, parent);
}

// ---- text subtitles -------------------------------------------------------

SubtitleOverlay::SubtitleOverlay(const SubtitleStyle& style, QQuickItem* parent)
    : QQuickPaintedItem(parent), m_style(style)
{
    setAntialiasing(true);
    if (parent) {
        connect(parent, &QQuickItem::widthChanged, this,
                [this, parent] { setWidth(parent->width()); });
        connect(parent, &QQuickItem::heightChanged, this,
                [this, parent] { setHeight(parent->height()); });
        // The two signals report only later changes, so the current size is taken once here.
        setSize(parent->size());
    }
}

void SubtitleOverlay::setStyle(const SubtitleStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

double MpvVideoItem::subtitleFontSize() const
{
    return m_subtitles ? m_subtitles->style().fontSize : 0;
}

void MpvVideoItem::setSubtitleFontSize(double size)
{
    // Written as a negated comparison so that NaN is refused along with 0 and negative sizes.
    if (!m_subtitles || !(size > 0))
        return;
    SubtitleStyle style = m_subtitles->style();
    style.fontSize = size;
    m_subtitles->setStyle(style);
}

void SubtitleOverlay::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void SubtitleOverlay::paint(QPainter* painter)
{
    if (m_text.isEmpty())
        return;
    QFont font(m_style.fontFamily);
    font.setPixelSize(int(m_style.fontSize));
    font.setWeight(QFont::Weight(m_style.fontWeight));
    // An item smaller than the insets gives an empty box, not a negative one: a width of 50 less
    // 64 becomes 0.
    const QRectF box(kLeft, 0, std::max(0.0, width() - kLeft - kRight),
                     std::max(0.0, height() - kBottom));
    const QFontMetricsF fm(font);
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    // Baseline of the first line, chosen so that the last line's descent ends on the box's bottom.
    // With a bottom of 1024, a descent of 8 and a spacing of 40, two lines sit at 976 and 1016.
    double y = box.bottom() - fm.descent() - (lines.size() - 1) * fm.lineSpacing();
    QPainterPath path;
    for (const QString& line : lines) {
        const double w = fm.horizontalAdvance(line);
        path.addText(box.left() + (box.width() - w) / 2, y, font, line);
        y += fm.lineSpacing();
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the glyph's edge, so half its width falls inside. An outline of 2
    // needs a pen of 4, and the fill has to come after it to cover the inner half.
    if (m_style.outline > 0) {
        painter->strokePath(path, QPen(QColor(m_style.outlineColor), m_style.outline * 2,
                                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter->fillPath(path, QColor(m_style.color));
}

} // namespace ombla

#include "mpv_video_item.moc"

#include "moc_mpv_video_item.cpp"
