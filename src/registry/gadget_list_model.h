#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>
#include <QSet>

#include <type_traits>
#include <utility>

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
template <typename T> class GadgetListModel : public GadgetListModelBase
{
public:
    explicit GadgetListModel(QObject* parent = nullptr)
        : GadgetListModelBase(T::staticMetaObject, parent)
    {}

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

    // Applies a new list row by row, matching rows by `key`: rows that left
    // are removed, new ones inserted and moved ones moved, so a view keeps
    // its scroll position and the delegates of rows that stay (a list that
    // a filter narrows, a row that changes its mark). Never a reset.
    template <typename KeyOf> void setItems(QList<T> next, KeyOf keyOf)
    {
        const int oldSize = static_cast<int>(m_items.size());
        using Key = std::decay_t<decltype(keyOf(std::declval<const T&>()))>;
        QSet<Key> wanted;
        for (const T& item : next)
            wanted.insert(keyOf(item));
        for (int i = static_cast<int>(m_items.size()) - 1; i >= 0; --i) {
            if (!wanted.contains(keyOf(m_items[i]))) {
                beginRemoveRows({}, i, i);
                m_items.removeAt(i);
                endRemoveRows();
            }
        }
        for (int i = 0; i < static_cast<int>(next.size()); ++i) {
            const Key key = keyOf(next[i]);
            int at = -1;
            for (int j = i; j < static_cast<int>(m_items.size()); ++j) {
                if (keyOf(m_items[j]) == key) {
                    at = j;
                    break;
                }
            }
            if (at < 0) {
                beginInsertRows({}, i, i);
                m_items.insert(i, next[i]);
                endInsertRows();
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                m_items.move(at, i);
                endMoveRows();
            }
            if (!(m_items[i] == next[i])) {
                m_items[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
        }
        // Rows left over by a key that came twice.
        const int newSize = static_cast<int>(next.size());
        if (m_items.size() > newSize) {
            beginRemoveRows({}, newSize, static_cast<int>(m_items.size()) - 1);
            m_items.resize(newSize);
            endRemoveRows();
        }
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
