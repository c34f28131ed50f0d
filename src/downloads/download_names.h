#pragma once

#include "downloads/download_job.h"

#include <QString>
#include <QStringList>

// Where every downloaded video and its side files go under the download
// folder. The engine, the adoption of finished files, the file-name
// migration and the import all build names through these functions, so
// that they find each other's files.
namespace ombla {

// The path rules of one platform: separators, drives and what counts as
// the same path. The download folder of a Windows user is tested here on
// Linux too, so the rules are a value rather than the build's own.
class PathRules
{
public:
    enum class Style { posix, windows };

    explicit constexpr PathRules(Style style) : m_style(style) {}
    // The rules of the platform the app runs on.
    static PathRules native();

    Style style() const { return m_style; }
    QChar separator() const;
    bool isSeparator(QChar c) const;

    // a and b with one separator between them; b alone when a is empty.
    QString join(const QString& a, const QString& b) const;
    QString join(const QString& base, const QStringList& parts) const;
    // Collapses separators and "." and ".." segments; on Windows every
    // separator becomes a backslash.
    QString normalize(const QString& path) const;
    // The folder part ("." for a bare name).
    QString dirName(const QString& path) const;
    // The last component.
    QString baseName(const QString& path) const;
    // The last component from its last ".", the dot included; empty when
    // the only dot is its first character.
    QString extension(const QString& path) const;
    // The last component without its extension.
    QString stem(const QString& path) const;
    // Whether two paths name one file: exact text after normalising on
    // POSIX; on Windows without regard to letter case or separator kind.
    bool same(const QString& a, const QString& b) const;

private:
    qsizetype rootLength(const QString& path) const;

    Style m_style;
};

// A name safe as one file or folder name on Windows and Linux, at most 150
// UTF-16 units long; the fallback (not cleaned) when nothing usable is left.
QString sanitizeFileName(const QString& name, const QString& fallback = QStringLiteral("Untitled"));

// root/Movies/<Title (Year)>/<file> for a film, root/TV Shows/<Show>/
// <Season NN or Specials>/<file> for a show's file.
QString buildDestinationPath(const QString& root, const FileSnapshot& snapshot,
                             const PathRules& rules = PathRules::native());

// <base>.<language>[.forced][.sdh].<format> beside the video.
QString subtitlePathFor(const QString& videoPath, const SubtitleSnapshot& subtitle,
                        const PathRules& rules = PathRules::native());
// <base>.omblameta.json beside the video.
QString metaPathFor(const QString& videoPath, const PathRules& rules = PathRules::native());

// The path itself, or "<stem> (n)<ext>" beside it with the least n from 2
// up, so that it names none of the taken paths. Every number is built from
// the path given, never from an earlier variant.
QString uniquePath(const QString& path, const QStringList& taken,
                   const PathRules& rules = PathRules::native());

} // namespace ombla
