#pragma once

// What the TV cards draw in C++: the progress bar along a card's picture.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// How much of a title was watched, along the bottom of its picture: a
// translucent dark track filled to the fraction in the look's first accent
// (palette slot 7); nothing for no progress. One item that draws both, and
// nothing at all on the many cards without progress. With a radius, its
// parent's box has rounded corners of that radius, and the bar is cut by
// them as a rounded clip of the parent would cut it.
class TvProgressBar : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit TvProgressBar(QQuickItem* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void progressChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QSGNode* _roundedNode(QSGNode* old);

    qreal m_progress = 0;
    qreal m_radius = 0;
};

} // namespace ombla
