// Which pictures a folder gives the admin pages: plain files directly
// inside it, by the text after the last dot, in plain text order.
#include "ui/admin/admin_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <system_error>

namespace ombla {
namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

TEST(AdminFiles, PicturesInAFolderAreItsOwnPlainPictureFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir root(tmp.path());
    for (const char* name :
         {"Photo.JPG", "notes.txt", "B.png", "a.png", "z.webp", "noext", "c.gif.txt"})
        touch(root.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(root.mkdir(QStringLiteral("album.png")));
    touch(root.filePath(QStringLiteral("album.png/inner.png")));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("Photo.JPG")),
                            root.filePath(QStringLiteral("cover.png"))));
    ASSERT_TRUE(root.mkdir(QStringLiteral("pics.2024")));
    touch(root.filePath(QStringLiteral("pics.2024/cover")));

    // Upper case sorts before lower case; the folder, the link, the nested
    // picture and the non-pictures are left out.
    EXPECT_EQ(picturesInFolder(tmp.path()), (QStringList{root.filePath(QStringLiteral("B.png")),
                                                         root.filePath(QStringLiteral("Photo.JPG")),
                                                         root.filePath(QStringLiteral("a.png")),
                                                         root.filePath(QStringLiteral("z.webp"))}));
    // A dot in the folder's name is no extension of the file inside.
    EXPECT_EQ(picturesInFolder(root.filePath(QStringLiteral("pics.2024"))), QStringList());
}

TEST(AdminFiles, AFolderThatCannotBeListedFails)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EXPECT_THROW(picturesInFolder(tmp.filePath(QStringLiteral("missing"))), std::system_error);
    touch(tmp.filePath(QStringLiteral("file.png")));
    EXPECT_THROW(picturesInFolder(tmp.filePath(QStringLiteral("file.png"))), std::system_error);
}

} // namespace
} // namespace ombla
