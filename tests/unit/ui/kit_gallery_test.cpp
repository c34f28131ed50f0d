// Every control of the kit in its states on one page, rendered for real.
// With OMBLA_KIT_SCREENSHOT set, the page is also saved there as a PNG.
#include "app/qml_setup.h"
#include "registry/registry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Image.Loading in QML.
constexpr int kImageLoading = 2;

const char* kGallery = R"(
import QtQuick
import Ombla
Rectangle {
    width: 900; height: 760
    color: "#FF0B0809"
    Column {
        x: 24; y: 24; spacing: 18
        Row {
            spacing: 12
            PrimaryButton { objectName: "primaryOn"; label: "Play"; icon: "play_arrow"; action: function() {} }
            PrimaryButton { objectName: "primaryOff"; label: "Play" }
            SecondaryButton { label: "More info"; icon: "info"; action: function() {} }
            SecondaryButton { label: "Compact"; compact: true; action: function() {} }
            AccentButton { label: "Download"; icon: "download"; action: function() {} }
            AccentButton { label: "Disabled"; compact: true }
        }
        Row {
            spacing: 12
            CircleIconButton { icon: "play_arrow"; tooltip: "Play"; filled: true; size: 44 }
            CircleIconButton { icon: "add"; tooltip: "Add"; size: 44 }
            HoverScale { zoom: 1.1; Rectangle { width: 44; height: 44; radius: 6; color: "#FF2E2427" } }
            Shimmer { width: 160; height: 44; radius: 6 }
            OmblaMark { markHeight: 44 }
            Wordmark { markHeight: 40 }
        }
        Row {
            spacing: 12
            Repeater {
                model: KitRules.avatarPresets()
                UserAvatar { size: 44; name: modelData.label; avatar: "preset:" + modelData.id }
            }
        }
        Row {
            spacing: 12
            UserAvatar { size: 44; name: "ada" }
            UserAvatar { size: 44; name: "" }
            UserAvatar { size: 44; name: "\u{1F469}\u200D\u{1F680} Ada" }
            UserAvatar { size: 44; name: "Sam"; avatar: "preset:ROCKET" }
            UserAvatar { size: 44; name: "Olive"; avatar: "/art/avatars/none.png" }
        }
        Column {
            spacing: 8
            SectionTitle { title: "Continue watching"; trailing: Component { OutlineBadge { text: "See all" } } }
            GenreLine { genres: ["Drama", "Crime", "War"]; maxCount: 2; fontSize: 15 }
            Row {
                spacing: 10
                OutlineBadge { text: "PG-13" }
                OutlineBadge { text: "4K"; fontSize: 14 }
            }
            ThinProgress { width: 300; value: 0.4 }
            ThinProgress { width: 300; value: 1.4; height: 3 }
            TileRow {
                width: 500
                leading: Component { UserAvatar { size: 32; name: "Gus" } }
                body: Component { Text { text: "A responsive row at 500 px"; color: "white" } }
                trailing: Component { SecondaryButton { label: "Open"; compact: true; action: function() {} } }
            }
        }
        Row {
            spacing: 12
            ArtView { width: 92; height: 138; label: "The Long Night"; showLabel: true }
            ArtView { width: 92; height: 138; label: "Another Title"; showLabel: true }
            ArtView { width: 92; height: 138; seed: 2 }
            ArtView { width: 92; height: 138; seed: 3 }
            ArtView { width: 92; height: 138; seed: 4 }
            EmptyState {
                width: 380; height: 260; icon: "inbox"; title: "Nothing here yet"
                message: "Titles you add show up here."
                action: Component { AccentButton { label: "Browse"; compact: true; action: function() {} } }
            }
        }
    }
}
)";

TEST(KitGallery, EveryControlRendersInItsStates)
{
    ombla::reg::Registry registry;
    ombla::reg::Registry::setCurrent(&registry);
    {
        QQmlEngine engine;
        ombla::prepareQmlEngine(engine);
        QQmlComponent c(&engine);
        c.setData(kGallery, QUrl(QStringLiteral("qrc:/test/KitGallery.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(c.create()));
        ASSERT_TRUE(root) << c.errorString().toStdString();
        QQuickWindow window;
        window.resize(900, 760);
        root->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Every picture has had its answer (the avatar photo has none).
        const auto loading = [&] {
            for (auto* image : root->findChildren<QQuickItem*>()) {
                if (image->inherits("QQuickImage") &&
                    image->property("status").toInt() == kImageLoading)
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(); }, 10000));
        const QImage frame = window.grabWindow();

        const auto centre = [&](const char* name) {
            auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(name));
            EXPECT_TRUE(item) << name;
            const QPointF p = item->mapToScene(QPointF(6, item->height() / 2));
            return frame.pixelColor(p.toPoint());
        };
        // An enabled primary button is white; without an action it is white
        // at half opacity over the dark page.
        EXPECT_EQ(centre("primaryOn").rgb(), QColor(Qt::white).rgb());
        const QColor off = centre("primaryOff");
        EXPECT_NEAR(off.red(), (255 + 0x0B) / 2, 4);
        EXPECT_NEAR(off.blue(), (255 + 0x09) / 2, 4);

        const QByteArray out = qgetenv("OMBLA_KIT_SCREENSHOT");
        if (!out.isEmpty()) {
            EXPECT_TRUE(frame.save(QString::fromLocal8Bit(out)));
        }

        // Qt's software scene graph frees the texture of an image that left
        // the image cache at its next frame, and a window purges that cache
        // only in its destructor, after its last frame: those textures would
        // never be freed. Drop the scene, purge, and render once more while
        // the window is still here.
        root.reset();
        window.releaseResources();
        (void)window.grabWindow();
    }
    ombla::reg::Registry::setCurrent(nullptr);
}

} // namespace
