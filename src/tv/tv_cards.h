#pragma once

// What the TV cards draw in C++: the progress bar along a card's picture.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// How much of a title was watched, along the bottom of its picture: a
// translucent dark track filled to the fraction in the look's first accent
// (palette slot 7); nothing for no progress. One item that draws both, and
// nothing at all on the many cards without progress.
class TvProgressBar : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
public:
    explicit TvProgressBar(QQuickItem* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

Q_SIGNALS:
    void progressChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    qreal m_progress = 0;
};

} // namespace ombla
