#include "registry/gadget_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct Row
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
public:
    int id = 0;
    QString title;
    bool operator==(const Row&) const = default;
};

TEST(GadgetListModel, RolesAreGadgetPropertiesAndChangesAreMinimal)
{
    ombla::reg::GadgetListModel<Row> model;
    const auto roles = model.roleNames();
    EXPECT_TRUE(roles.values().contains("id"));
    EXPECT_TRUE(roles.values().contains("title"));
    EXPECT_TRUE(roles.values().contains("modelData"));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setItems({{1, "Up"}, {2, "Heat"}});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.count(), 2);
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

} // namespace

#include "gadget_list_model_test.moc"
