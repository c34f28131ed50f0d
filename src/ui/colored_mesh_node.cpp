/*
 * Turns vertex and index lists into one scene-graph node, keeping its geometry and material
 * objects between calls so that only the buffers are refilled.
 */
#include "ui/colored_mesh_node.h"

#include <QSGVertexColorMaterial>

#include <algorithm>

namespace ombla {

QSGGeometryNode* coloredMeshNode(QSGNode* old,
                                 const std::vector<QSGGeometry::ColoredPoint2D>& vertices,
                                 const std::vector<quint16>& indices)
{
    // The cast is unchecked, so old must be null or a node this function returned earlier.
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (vertices.empty()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                         QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With this flag and OwnsMaterial the node deletes both objects, so the delete above frees
        // them too.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry* geometry = node->geometry();
    geometry->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsColoredPoint2D());
    std::copy(indices.begin(), indices.end(), geometry->indexDataAsUShort());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace ombla
