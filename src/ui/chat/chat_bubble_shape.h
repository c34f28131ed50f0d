#pragma once

// The rounded shape of a chat bubble, drawn as one mesh of coloured
// triangles: the soft shadow 3 px below, the fill (the user's own warm
// diagonal gradient, or the others' dark fill inside a thin light border)
// and antialiased edges. A thread shows a bubble a row; built from
// rectangles, a pointed bubble took three clipped pieces of two
// rectangles each, and every bubble a gradient with its stops.

#include <QQuickItem>

class QPainter;
#include <QSGGeometry>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ombla {

struct BubbleMesh
{
    std::vector<QSGGeometry::ColoredPoint2D> vertices;
    std::vector<quint16> indices;
};

struct BubbleLook
{
    bool mine = false;
    // The tail corner at the bottom right instead of the bottom left.
    bool tailRight = false;
    // The tail corner rounded at 5 px instead of 18.
    bool pointed = false;
};

// The bubble's triangles for a box of this size, in the item's own
// coordinates; `pixel` is one device pixel in them (the width of the
// antialiased edges).
void buildBubbleMesh(BubbleMesh& mesh, double width, double height, const BubbleLook& look,
                     double pixel);

// The same bubble drawn with a painter into `box`, for a view that draws
// the bubble with what it holds as one picture: the same outline, shadow,
// fill and border as the mesh.
void paintBubble(QPainter& painter, const QRectF& box, const BubbleLook& look);
// The same bubble, for a picture still clear where the bubble and its
// shadow go: the layers of one colour are composed once for each height
// and copied, so a row fills its bubble's pixels once instead of once for
// each layer.
void paintBubbleOnClear(QPainter& painter, const QRectF& box, const BubbleLook& look);

class ChatBubbleShape : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY lookChanged)
    Q_PROPERTY(bool tailRight READ tailRight WRITE setTailRight NOTIFY lookChanged)
    Q_PROPERTY(bool pointed READ pointed WRITE setPointed NOTIFY lookChanged)
public:
    explicit ChatBubbleShape(QQuickItem* parent = nullptr);

    bool mine() const { return m_look.mine; }
    void setMine(bool on);
    bool tailRight() const { return m_look.tailRight; }
    void setTailRight(bool on);
    bool pointed() const { return m_look.pointed; }
    void setPointed(bool on);

Q_SIGNALS:
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void setLook(bool BubbleLook::*field, bool on);

    BubbleLook m_look;
    BubbleMesh m_mesh;
};

} // namespace ombla
