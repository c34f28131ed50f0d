/*
 * Checks a list model that offers the properties of a gadget type as roles and announces as little
 * as it can when its list is replaced. Without a key, a list of the same length is compared row by
 * row and only changed rows are announced. With a key, rows are matched by it and the change goes
 * out as inserts, removals, moves and data changes. A mirror replays those notices on its own
 * copy, so a notice with wrong indexes shows up even when the model's own list is right.
 */
#include "registry/gadget_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct Row
{
    // A gadget declared in a source file needs the moc include at the end of that file, or its
    // meta-object is never defined.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
public:
    int id = 0;
    QString title;
    // Compares id and title together, so whole lists can be compared below and a changed title
    // makes a row unequal.
    bool operator==(const Row&) const = default;
};

TEST(GadgetListModel, RolesAreGadgetPropertiesAndChangesAreMinimal)
{
    ombla::reg::GadgetListModel<Row> model;
    const auto roles = model.roleNames();
    EXPECT_TRUE(roles.values().contains("id"));
    EXPECT_TRUE(roles.values().contains("title"));
    EXPECT_TRUE(roles.values().contains("modelData"));

    // Both spies are attached before the first fill, so that fill is the one reset counted from
    // here on.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setItems({{1, "Up"}, {2, "Heat"}});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.count(), 2);
    // Role names are keyed by number, so the number for "title" is found by a reverse lookup.
    const int titleRole = roles.key("title");
    EXPECT_EQ(model.data(model.index(1), titleRole).toString(), "Heat");

    model.setItems({{1, "Up"}, {2, "Heat"}});
    EXPECT_EQ(resets.count(), 1) << "an equal list changes nothing";
    EXPECT_EQ(changes.count(), 0);

    model.setItems({{1, "Up"}, {2, "Ran"}});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(changes.count(), 1) << "same length: only the changed row is announced";
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.get(1).value<Row>().title, "Ran");
}

// A view's copy of the list, kept only from the model's row notices: after
// every keyed change it must read as the model does, without a reset.
struct Mirror
{
    QList<Row> rows;
    int resets = 0;
    // Copies the rows the model has now, so it must be built after the first fill. The connections
    // capture this object, so it has to stay alive and in place for as long as the model sends
    // notices.
    explicit Mirror(ombla::reg::GadgetListModel<Row>& model) : rows(model.items())
    {
        // Reads the new row from the model during the notice, which works only if row i is already
        // in its final place when the notice is sent.
        const auto at = [&model](int i) { return model.get(i).value<Row>(); };
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this, at](const QModelIndex&, int first, int last) {
                             // Goes upwards, so each index exists in the copy by the time it is
                             // used.
                             for (int i = first; i <= last; ++i)
                                 rows.insert(i, at(i));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             // The last row is included, hence the + 1.
                             rows.remove(first, last - first + 1);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             // Qt gives the destination as counted before the row is taken out,
                             // while QList::move wants the final index. Moving row 0 to 3 in a
                             // list of three therefore ends at 2. Only a single row is moved per
                             // notice; the end of the range is ignored.
                             rows.move(from, to > from ? to - 1 : to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this, at](const QModelIndex& a, const QModelIndex& b) {
                             for (int i = a.row(); i <= b.row(); ++i)
                                 rows[i] = at(i);
                         });
    }
};

TEST(GadgetListModel, KeyedChangesMoveRowsInsteadOfResetting)
{
    const auto key = [](const Row& r) { return r.id; };
    struct Case
    {
        const char* what;
        QList<Row> from;
        QList<Row> to;
    };
    // Between them the rows need removal, insertion, moves and data changes, alone and mixed:
    // "sorts in" both moves 1 behind 3 and inserts 5. In the last one two rows share key 1, so one
    // must be removed and the other end up as "a".
    const std::vector<Case> cases{
        {"a filter narrows", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, {{2, "b"}, {4, "d"}}},
        {"and widens again", {{2, "b"}, {4, "d"}}, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}},
        {"a row changes its mark", {{1, "a"}, {2, "b"}}, {{1, "a"}, {2, "b ticked"}}},
        {"a found person sorts in", {{1, "a"}, {3, "c"}}, {{3, "c"}, {5, "e"}, {1, "a"}}},
        {"reversed", {{1, "a"}, {2, "b"}, {3, "c"}}, {{3, "c"}, {2, "b"}, {1, "a"}}},
        {"to nothing", {{1, "a"}, {2, "b"}}, {}},
        {"a key twice", {{1, "a"}, {1, "a2"}, {2, "b"}}, {{2, "b"}, {1, "a"}}},
    };
    for (const Case& c : cases) {
        ombla::reg::GadgetListModel<Row> model;
        // This fill happens before the mirror exists, so a reset here is not counted against the
        // keyed change.
        model.setItems(c.from, key);
        Mirror view(model);
        model.setItems(c.to, key);
        EXPECT_EQ(model.items(), c.to) << c.what;
        EXPECT_EQ(view.rows, c.to) << c.what;
        EXPECT_EQ(view.resets, 0) << c.what;
        EXPECT_EQ(model.count(), c.to.size()) << c.what;
    }
}

} // namespace

#include "gadget_list_model_test.moc"
