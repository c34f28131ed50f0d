#pragma once

#include "playback/playback_controller.h"

#include <QFont>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ombla {

class MpvPlayback;
class ScreenKeepAwake;

// The picture of an MpvPlayback through libmpv's OpenGL render API. The
// render context is made on the render thread by the first frame, and only
// then may the player open its file. With a scene graph that is not
// OpenGL the item draws nothing.
class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player")
    // Paused when the app is hidden or suspended; off while a session
    // drives the player, whose clock keeps running for everyone.
    Q_PROPERTY(bool pauseInBackground READ pauseInBackground WRITE setPauseInBackground NOTIFY
                   pauseInBackgroundChanged)
    // The text size of the subtitles; a change redraws them at once.
    Q_PROPERTY(double subtitleFontSize READ subtitleFontSize WRITE setSubtitleFontSize)
public:
    MpvVideoItem(MpvPlayback* playback, const SubtitleStyle& style, QQuickItem* parent = nullptr);
    ~MpvVideoItem() override;

    Renderer* createRenderer() const override;
    MpvPlayback* playback() const;
    bool pauseInBackground() const { return m_pauseInBackground; }
    void setPauseInBackground(bool on);
    double subtitleFontSize() const;
    void setSubtitleFontSize(double size);
    // Whether the app counts as away: hidden or suspended, never merely
    // without focus.
    static bool isAway(Qt::ApplicationState state);

Q_SIGNALS:
    void pauseInBackgroundChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void _onAppState(Qt::ApplicationState state);
    void _onWindowVisibility();
    void _onPlaybackChanged();

    QPointer<MpvPlayback> m_playback;
    // Receives the renderer's and libmpv's posts on the event loop; made
    // here, on the event loop's thread, so queued calls run there.
    std::shared_ptr<QObject> m_poster;
    class SubtitleOverlay* m_subtitles = nullptr;
    std::unique_ptr<ScreenKeepAwake> m_keepAwake;
    bool m_pauseInBackground = true;
    QMetaObject::Connection m_visibility;
};

// Text subtitles in the app's style: centred near the bottom, inside the
// insets, with an outline for contrast.
class SubtitleOverlay : public QQuickPaintedItem
{
    Q_OBJECT
public:
    static constexpr double kLeft = 32, kRight = 32, kBottom = 56;
    SubtitleOverlay(const SubtitleStyle& style, QQuickItem* parent);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    const SubtitleStyle& style() const { return m_style; }
    void setStyle(const SubtitleStyle& style);
    void paint(QPainter* painter) override;

private:
    SubtitleStyle m_style;
    QString m_text;
};

} // namespace ombla
