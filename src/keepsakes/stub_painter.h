#pragma once

// The paper of a ticket stub: its notched outline, the two soft shadows
// under it, the warm paper gradient, the coloured tear-off strip and the
// two perforations. The outline and the shadows are made once per size and
// kept; only a new size or new strip colours paint them again.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ombla::keepsakes {

// The stub's outline for a size: a rounded rectangle (radius 10) with
// half-round notches of diameter 18 at the top and bottom of each
// perforation (design positions 150 and 458 of a 520-wide stub).
QPainterPath stubOutline(const QSizeF& size);
// The perforation's dashes as (top, bottom) pairs for a stub height:
// 4 long from y = 14, every 9, while the start is below height - 12.
QList<QPair<qreal, qreal>> stubDashes(qreal height);

// Paints the whole paper of a stub of `stubWidth` x `stubHeight`, placed
// `margin` inside the item so the shadows have room around it.
class StubPaper : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal stubWidth MEMBER m_stubWidth NOTIFY changed)
    Q_PROPERTY(qreal stubHeight MEMBER m_stubHeight NOTIFY changed)
    Q_PROPERTY(qreal margin MEMBER m_margin NOTIFY changed)
    Q_PROPERTY(QColor stripTop MEMBER m_stripTop NOTIFY changed)
    Q_PROPERTY(QColor stripMiddle MEMBER m_stripMiddle NOTIFY changed)
    Q_PROPERTY(QColor stripBottom MEMBER m_stripBottom NOTIFY changed)
public:
    explicit StubPaper(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // How many times the outline and shadows were made (tests).
    int shadowBuilds() const { return m_shadowBuilds; }

Q_SIGNALS:
    void changed();

private:
    void ensureShadow();

    qreal m_stubWidth = 520;
    qreal m_stubHeight = 224;
    qreal m_margin = 48;
    QColor m_stripTop;
    QColor m_stripMiddle;
    QColor m_stripBottom;
    QSizeF m_shadowFor;
    QImage m_shadow;
    QPainterPath m_outline;
    int m_shadowBuilds = 0;
};

// The framed picture's backdrop: the near-black fill and its two glows.
class StubCardBackdrop : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit StubCardBackdrop(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
    void paint(QPainter* painter) override;
};

} // namespace ombla::keepsakes
