#pragma once

#include "ui/catalog/browse_controller.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The grid controller's window onto a QML Flickable (the poster GridView):
// offsets from the top of its content, the placement its layout reports,
// and glides of contentY. A user's drag or flick stops a running glide.
class BrowseGridView : public BrowseViewPort
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    // What the layout gives: the columns, the row extent, the header above
    // the cards and whether cards are on screen.
    Q_PROPERTY(int columns MEMBER m_columns NOTIFY layoutChanged)
    Q_PROPERTY(double rowExtent MEMBER m_rowExtent NOTIFY layoutChanged)
    Q_PROPERTY(double headerHeight MEMBER m_headerHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool laidOut MEMBER m_laidOut NOTIFY layoutChanged)
public:
    explicit BrowseGridView(QObject* parent = nullptr);
    ~BrowseGridView() override;

    QQuickItem* flickable() const { return m_flickable; }
    void setFlickable(QQuickItem* flickable);

    bool hasScroll() const override { return m_flickable != nullptr; }
    double offset() const override;
    double maxOffset() const override;
    double viewHeight() const override;
    std::optional<GridPlacement> placement() const override;
    void moveTo(double offset) override;
    void glide(double target, int ms) override;
    bool gliding() const override;
    void relayout() override;

    // The largest offset of a Flickable: its contentHeight already holds a
    // list view's header and footer, so only the margins are added.
    static double maxOffsetOf(double contentHeight, double topMargin, double bottomMargin,
                              double height);

signals:
    void flickableChanged();
    void layoutChanged();

private slots:
    void userMoved() { stopGlide(); }

private:
    double top() const;
    void stopGlide();

    QPointer<QQuickItem> m_flickable;
    QPointer<QPropertyAnimation> m_glide;
    QMetaObject::Connection m_userMove;
    int m_columns = 1;
    double m_rowExtent = 1;
    double m_headerHeight = 0;
    bool m_laidOut = false;
};

} // namespace ombla
