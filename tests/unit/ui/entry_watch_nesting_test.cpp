// A view made while another watch's change is being shown (a row a Loader
// turns on) reads an entry, through a watch of its own or by reading the
// registry as it is made, and the read may rebuild a stale entry that the
// page watches as well. The page's binding must not run again while it is
// still being written: QML calls that a binding loop, and the page shows
// what it read before.
#include "app/qml_setup.h"
#include "registry/registry.h"
#include "support/qml_warnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace ombla;

namespace {

class NestingSwitch : public reg::StateHolder<int>
{
public:
    int build(reg::Ref&) override { return 0; }
    void set(int v) { setState(v); }
};
const reg::StateProvider<NestingSwitch> nestingSwitchProvider("testNestingSwitchProvider");
const reg::ValueProvider<int>
    nestingTenfoldProvider("testNestingTenfoldProvider",
                           [](reg::Ref& ref) { return ref.watch(nestingSwitchProvider) * 10; });

} // namespace

// A view item that reads the registry as it is made, as C++ view models do.
class NestingReader : public QObject
{
    Q_OBJECT
public:
    explicit NestingReader(QObject* parent = nullptr) : QObject(parent)
    {
        m_read = reg::Registry::current()->read(nestingTenfoldProvider);
    }
    int m_read = -1;
};

namespace {

struct NestingCase
{
    const char* name;
    const char* row;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

class EntryWatchNesting : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P(EntryWatchNesting, AViewMadeByABindingsChangeDoesNotRunThatBindingAgain)
{
    qmlRegisterType<NestingReader>("OmblaNestingTest", 1, 0, "NestingReader");
    reg::Registry registry;
    reg::Registry::setCurrent(&registry);
    test::QmlWarnings::install();
    test::QmlWarnings::take();
    {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent c(&engine);
        c.setData(QStringLiteral(R"(
import QtQuick
import Ombla
import OmblaNestingTest
Item {
    EntryWatch { id: on; entry: "testNestingSwitchProvider" }
    EntryWatch { id: tenfold; entry: "testNestingTenfoldProvider" }
    readonly property var shown: [on.value, tenfold.value]
    property alias rowMade: row.status
    Loader {
        id: row
        active: shown[0] === 1
        sourceComponent: Item { %1 }
    }
}
)")
                      .arg(QLatin1String(GetParam().row))
                      .toUtf8(),
                  QUrl(QStringLiteral("qrc:/test/NestingPage.qml")));
        std::unique_ptr<QObject> page(c.create());
        ASSERT_TRUE(page) << c.errorString().toStdString();
        EXPECT_EQ(page->property("shown").toList().value(1).toInt(), 0);

        registry.holder(nestingSwitchProvider).set(1);
        EXPECT_EQ(page->property("rowMade").toInt(), QQmlComponent::Ready);
        // The page's other watch takes the rebuilt entry once the change
        // that made the row has been shown, before the change is done.
        EXPECT_EQ(page->property("shown").toList().value(1).toInt(), 10);
        EXPECT_EQ(page->property("shown").toList().value(0).toInt(), 1);
    }
    EXPECT_EQ(test::QmlWarnings::take(), QStringList());
    reg::Registry::setCurrent(nullptr);
}

const NestingCase kNestingCases[] = {
    {"RowWatchesTheEntry", R"(EntryWatch { entry: "testNestingTenfoldProvider" })"},
    {"RowReadsTheRegistryAsItIsMade", "NestingReader {}"},
};

INSTANTIATE_TEST_SUITE_P(Rows, EntryWatchNesting, ::testing::ValuesIn(kNestingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "entry_watch_nesting_test.moc"
