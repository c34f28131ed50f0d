#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>

namespace ombla::reg {

// Non-template part of GadgetListModel: the Qt model plumbing. Roles are the
// gadget's properties by name, plus `modelData` for the whole item.
class GadgetListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit GadgetListModelBase(const QMetaObject& meta, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    Q_INVOKABLE QVariant get(int row) const;

Q_SIGNALS:
    void countChanged();

protected:
    virtual int size() const = 0;
    virtual QVariant item(int row) const = 0;
    virtual const void* itemPtr(int row) const = 0;
    // Applies a new list with as little model churn as the shape allows:
    // same length -> per-row change notices; otherwise a reset.
    void announce(int oldSize, int newSize, const std::vector<int>& changedRows);

private:
    const QMetaObject& m_meta;
    QHash<int, QByteArray> m_roles;
};

// The one list model views scroll: a list of Q_GADGET values.
template<typename T>
class GadgetListModel : public GadgetListModelBase
{
public:
    explicit GadgetListModel(QObject* parent = nullptr) : GadgetListModelBase(T::staticMetaObject, parent) {}

    const QList<T>& items() const { return m_items; }
    void setItems(QList<T> next)
    {
        const int oldSize = static_cast<int>(m_items.size());
        const int newSize = static_cast<int>(next.size());
        std::vector<int> changed;
        if (oldSize == newSize) {
            for (int i = 0; i < newSize; ++i) {
                if (!(m_items[i] == next[i]))
                    changed.push_back(i);
            }
            if (changed.empty())
                return;
            m_items = std::move(next);
            announce(oldSize, newSize, changed);
            return;
        }
        beginResetModel();
        m_items = std::move(next);
        endResetModel();
        announce(oldSize, newSize, {});
    }

protected:
    int size() const override { return static_cast<int>(m_items.size()); }
    QVariant item(int row) const override { return QVariant::fromValue(m_items[row]); }
    const void* itemPtr(int row) const override { return &m_items[row]; }

private:
    QList<T> m_items;
};

} // namespace ombla::reg
