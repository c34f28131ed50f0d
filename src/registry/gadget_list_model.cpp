/*
 * Answers a view's questions about a list of gadget values through three virtuals that the typed
 * model supplies, turning each role number into a gadget property by its index in the meta-object.
 */
#include "registry/gadget_list_model.h"

namespace ombla::reg {

namespace {
constexpr int kModelDataRole = Qt::UserRole;
}

GadgetListModelBase::GadgetListModelBase(const QMetaObject& meta, QObject* parent)
    : QAbstractListModel(parent), m_meta(meta)
{
    m_roles.insert(kModelDataRole, "modelData");
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        m_roles.insert(kModelDataRole + 1 + i, meta.property(i).name());
}

int GadgetListModelBase::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant GadgetListModelBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    if (role == kModelDataRole || role == Qt::DisplayRole)
        return item(index.row());
    // Undoes the constructor's numbering: role Qt::UserRole + 3 gives property index 2. Built-in
    // roles below Qt::UserRole, such as Qt::DecorationRole, come out negative and get an empty
    // value.
    const int prop = role - kModelDataRole - 1;
    if (prop < 0 || prop >= m_meta.propertyCount())
        return {};
    return m_meta.property(prop).readOnGadget(itemPtr(index.row()));
}

QHash<int, QByteArray> GadgetListModelBase::roleNames() const
{
    return m_roles;
}

QVariant GadgetListModelBase::get(int row) const
{
    if (row < 0 || row >= size())
        return {};
    return item(row);
}

void GadgetListModelBase::announce(int oldSize, int newSize, const std::vector<int>& changedRows)
{
    for (int row : changedRows)
        Q_EMIT dataChanged(index(row), index(row));
    if (oldSize != newSize)
        Q_EMIT countChanged();
}

} // namespace ombla::reg

#include "moc_gadget_list_model.cpp"
