// File names and content types of uploaded files, from paths of either
// platform.

#include "api/upload_types.h"

#include <gtest/gtest.h>

namespace ombla::upload {
namespace {

// One path with the three answers expected for it. image and pack are separate columns because the
// two type functions can disagree: clip.AAC is audio/aac for imageType but audio/mp4 for
// packFileType.
struct UploadCase
{
    const char* path;
    const char* fileName;
    const char* image;
    const char* pack;
};

TEST(UploadTypes, NamesAndTypesByPath)
{
    // The name starts after the last separator of either kind, so mixed\dir/clip.AAC gives
    // clip.AAC and folder/ gives an empty name. The extension is matched without regard to case
    // while the name keeps its own: Poster.JPG stays as written yet is typed image/jpeg.
    const UploadCase cases[] = {
        {"C:\\Users\\me\\Pictures\\Poster.JPG", "Poster.JPG", "image/jpeg", "image/jpeg"},
        {"/home/me/mixed\\dir/clip.AAC", "clip.AAC", "audio/aac", "audio/mp4"},
        {"poster.jpeg", "poster.jpeg", "image/jpeg", "image/jpeg"},
        {"/a/b/.png", ".png", "image/png", "image/png"},
        {"/a/b/tune.M4A", "tune.M4A", "audio/mp4", "audio/mp4"},
        {"/a/b/tune.oga", "tune.oga", "audio/ogg", "audio/ogg"},
        {"/a/b/pic.avif", "pic.avif", "image/avif", "image/avif"},
        {"/a/b/song.flac", "song.flac", "audio/flac", "audio/flac"},
        // No extension: never a guess from a whole-name pattern of the table.
        {"/a/b/README", "README", "application/octet-stream", "application/octet-stream"},
        {"/a/b.v2/Makefile", "Makefile", "application/octet-stream", "application/octet-stream"},
        {"/a/b/file.zzzunknown", "file.zzzunknown", "application/octet-stream",
         "application/octet-stream"},
        {"folder/", "", "application/octet-stream", "application/octet-stream"},
    };
    for (const UploadCase& c : cases) {
        // Adds the path to a failure of the three checks below, which would otherwise not tell
        // which row broke.
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(fileName(path), QString::fromUtf8(c.fileName));
        EXPECT_EQ(imageType(path), QString::fromUtf8(c.image));
        EXPECT_EQ(packFileType(path), QString::fromUtf8(c.pack));
    }
}

TEST(UploadTypes, SubtitlesComeFromTheTable)
{
    // The last extension decides, so film.en.SRT is typed by SRT and not by en.
    EXPECT_EQ(tableType(QStringLiteral("C:\\subs\\film.en.SRT")), "application/x-subrip");
    EXPECT_EQ(tableType(QStringLiteral("/subs/film.vtt")), "text/vtt");
    EXPECT_EQ(tableType(QStringLiteral("/subs/film")), "application/octet-stream");
}

} // namespace
} // namespace ombla::upload
