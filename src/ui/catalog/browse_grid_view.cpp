/*
 * Translates between the controller's offsets, counted from the top of the content, and a
 * Flickable's contentY. Offsets read and written go through top(), so callers need not know the
 * Flickable's origin or margins. One glide runs at a time: a new glide, a move, another Flickable,
 * a user's drag and the destructor all stop it through stopGlide(). Without a Flickable the
 * numbers read as 0, the placement is none and moves do nothing.
 */
#include "ui/catalog/browse_grid_view.h"

#include <QEasingCurve>

#include <algorithm>

namespace ombla {

BrowseGridView::BrowseGridView(QObject* parent) : BrowseViewPort(parent) {}

BrowseGridView::~BrowseGridView()
{
    stopGlide();
}

void BrowseGridView::setFlickable(QQuickItem* flickable)
{
    if (flickable == m_flickable)
        return;
    // The running glide animates the old item, so it ends before the pointer changes.
    stopGlide();
    QObject::disconnect(m_userMove);
    m_flickable = flickable;
    if (m_flickable) {
        // A drag or flick by the user takes over from a glide.
        m_userMove = connect(m_flickable, SIGNAL(movementStarted()), this, SLOT(userMoved()));
    }
    emit flickableChanged();
}

double BrowseGridView::top() const
{
    // The contentY at which the content rests at its top. With originY -200 and topMargin 16 that
    // is -216, so a contentY of 84 is an offset of 300.
    return m_flickable->property("originY").toDouble() -
           m_flickable->property("topMargin").toDouble();
}

double BrowseGridView::offset() const
{
    if (!m_flickable)
        return 0;
    return m_flickable->property("contentY").toDouble() - top();
}

double BrowseGridView::maxOffsetOf(double contentHeight, double topMargin, double bottomMargin,
                                   double height)
{
    // Content of 2000 with margins 16 and 24 in a view 800 high gives 1240; content shorter than
    // the view gives 0.
    return std::max(0.0, contentHeight + topMargin + bottomMargin - height);
}

double BrowseGridView::maxOffset() const
{
    if (!m_flickable)
        return 0;
    return maxOffsetOf(m_flickable->property("contentHeight").toDouble(),
                       m_flickable->property("topMargin").toDouble(),
                       m_flickable->property("bottomMargin").toDouble(), m_flickable->height());
}

double BrowseGridView::viewHeight() const
{
    return m_flickable ? m_flickable->height() : 0;
}

std::optional<GridPlacement> BrowseGridView::placement() const
{
    // The controller divides by the columns and the row extent, so a layout where either is 0
    // counts as none.
    if (!m_flickable || !m_laidOut || m_columns < 1 || m_rowExtent <= 0)
        return std::nullopt;
    return GridPlacement{m_columns, m_headerHeight, m_rowExtent};
}

void BrowseGridView::moveTo(double offset)
{
    if (!m_flickable)
        return;
    stopGlide();
    m_flickable->setProperty("contentY", top() + offset);
}

void BrowseGridView::glide(double target, int ms)
{
    if (!m_flickable)
        return;
    stopGlide();
    auto* animation = new QPropertyAnimation(m_flickable, "contentY", this);
    animation->setStartValue(m_flickable->property("contentY"));
    animation->setEndValue(top() + target);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    m_glide = animation;
    // The animation deletes itself when it stops, and the QPointer m_glide then turns null on its
    // own.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool BrowseGridView::gliding() const
{
    return m_glide && m_glide->state() == QAbstractAnimation::Running;
}

void BrowseGridView::stopGlide()
{
    if (m_glide)
        m_glide->stop();
}

void BrowseGridView::relayout()
{
    if (m_flickable)
        QMetaObject::invokeMethod(m_flickable, "forceLayout");
}

} // namespace ombla

#include "moc_browse_grid_view.cpp"
