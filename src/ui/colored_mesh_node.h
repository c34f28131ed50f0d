#pragma once

#include <QSGGeometry>
#include <QSGGeometryNode>

#include <vector>

namespace ombla {

// The scene-graph node of an item that draws coloured triangles: `old`
// (the item's node, or none) holding these vertices and triangles, made
// the first time. An empty mesh gives no node at all (the old one is
// deleted) rather than an empty one: Qt 6.4's GL renderer leaves a geometry
// node undrawn for good once it had no vertices.
QSGGeometryNode* coloredMeshNode(QSGNode* old,
                                 const std::vector<QSGGeometry::ColoredPoint2D>& vertices,
                                 const std::vector<quint16>& indices);

} // namespace ombla
