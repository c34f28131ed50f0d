/*
 * Works out where a download and its side files are stored, using text alone and without looking
 * at the disk. PathRules takes paths apart and compares them in Windows or POSIX style, whichever
 * platform runs the code. sanitizeFileName makes one path component out of a title or file name,
 * and buildDestinationPath joins such components below the root. Subtitle and metadata paths are
 * derived from the video path, so that path must be final, uniquePath included, before they are
 * worked out.
 */
#include "downloads/download_names.h"

#include <QRegularExpression>

#include <array>

namespace ombla {

namespace {

// Counted in UTF-16 units, not bytes or visible characters, and with the extension included.
constexpr qsizetype kMaxNameUnits = 150;
// The dot counts too. A longer "extension" is treated as part of the name when sanitizeFileName
// shortens it.
constexpr qsizetype kLongestKeptExtension = 11;

// The white space of the usual regular-expression shorthand: ASCII space
// and controls, the no-break space, the other Unicode space separators,
// the line and paragraph separators and the byte-order mark.
bool _isNameSpace(QChar c)
{
    const char16_t u = c.unicode();
    switch (u) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

bool _isDeletedInName(QChar c)
{
    // Both slashes go in either style, so a title cannot turn into two path components. The colon
    // is not listed because sanitizeFileName has replaced it before this test runs.
    const char16_t u = c.unicode();
    return u < 0x20 || u == u'<' || u == u'>' || u == u'"' || u == u'/' || u == u'\\' ||
           u == u'|' || u == u'?' || u == u'*';
}

QString _trimNameSpace(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && _isNameSpace(s[from]))
        ++from;
    while (to > from && _isNameSpace(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

QString _trimNameSpaceEnd(const QString& s)
{
    qsizetype to = s.size();
    while (to > 0 && _isNameSpace(s[to - 1]))
        --to;
    return s.left(to);
}

// Windows drops dots and spaces from the end of a name, so keeping them would make the stored path
// differ from the name on disk. Mixed endings go as well: "a. ." becomes "a".
QString _dropTrailingDotsAndSpaces(const QString& s)
{
    qsizetype to = s.size();
    while (to > 0 && (s[to - 1] == u'.' || s[to - 1] == u' '))
        --to;
    return s.left(to);
}

bool _isReservedDeviceName(const QString& name)
{
    static const std::array<const char*, 4> plain{"CON", "PRN", "AUX", "NUL"};
    // Windows reserves these names with an extension as well, so the part before the first dot
    // decides: "nul.tar.gz" is reserved. Trimming also catches "CON .txt".
    const QString head = _trimNameSpace(name.section(u'.', 0, 0)).toUpper();
    for (const char* word : plain) {
        if (head == QLatin1String(word))
            return true;
    }
    // Exactly one digit from 1 to 9 may follow: COM1 is reserved, COM0 and COM10 are not.
    if (head.size() == 4 &&
        (head.startsWith(QLatin1String("COM")) || head.startsWith(QLatin1String("LPT")))) {
        const QChar digit = head[3];
        return digit >= u'1' && digit <= u'9';
    }
    return false;
}

// Cuts to n units without leaving half of a surrogate pair at the end.
QString _leftUnits(const QString& s, qsizetype n)
{
    QString cut = s.left(n);
    // A character outside the basic plane, such as most emoji, takes two units. If the cut falls
    // between them, the first half goes too and the result has n - 1 units.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace

// ---- PathRules -----------------------------------------------------------

PathRules PathRules::native()
{
#ifdef Q_OS_WIN
    return PathRules(Style::windows);
#else
    return PathRules(Style::posix);
#endif
}

QChar PathRules::separator() const
{
    return m_style == Style::windows ? u'\\' : u'/';
}

bool PathRules::isSeparator(QChar c) const
{
    // Windows takes both slashes when reading a path. In POSIX style a backslash is an ordinary
    // character of a name.
    return c == u'/' || (m_style == Style::windows && c == u'\\');
}

// Length of the prefix that the other methods treat as fixed: normalize() does not climb above it
// and dirName() does not cut into it.
qsizetype PathRules::rootLength(const QString& path) const
{
    if (m_style == Style::posix)
        return path.startsWith(u'/') ? 1 : 0;
    // \\server\share\ (a network share)
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // Skips the server and the share, each with the separator after it: for \\nas\media\film
        // the root is the first 12 units. A path that ends early is all root.
        qsizetype i = 2;
        for (int part = 0; part < 2; ++part) {
            while (i < path.size() && !isSeparator(path[i]))
                ++i;
            if (i < path.size())
                ++i;
        }
        return i;
    }
    // "C:\film" has a root of 3 units. "C:film", relative to the current folder of that drive, has
    // 2.
    if (path.size() >= 2 && path[0].isLetter() && path[1] == u':')
        return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    return path.startsWith(u'/') || path.startsWith(u'\\') ? 1 : 0;
}

QString PathRules::join(const QString& a, const QString& b) const
{
    if (a.isEmpty())
        return b;
    // A base that ends in a separator gets no second one. An empty b still adds the separator:
    // join("/media", "") is "/media/", which deleteCompleted uses as a prefix to test whether a
    // folder lies inside the root.
    if (isSeparator(a.back()))
        return a + b;
    return a + separator() + b;
}

QString PathRules::join(const QString& base, const QStringList& parts) const
{
    QString out = base;
    for (const QString& part : parts)
        out = join(out, part);
    return out;
}

QString PathRules::normalize(const QString& path) const
{
    const qsizetype rootLen = rootLength(path);
    QString root = path.left(rootLen);
    // The segments are joined with backslashes below, so the root must use them too, or "C:/a" and
    // "C:\a" would not compare equal.
    if (m_style == Style::windows)
        root.replace(u'/', u'\\');
    QStringList parts;
    QString segment;
    const auto flush = [&]() {
        if (segment.isEmpty() || segment == QLatin1String(".")) {
        } else if (segment == QLatin1String("..")) {
            // ".." removes the segment before it. With none to remove it is dropped below a root,
            // so "/../a" is "/a", but kept in a relative path, so "../../a" stays as it is.
            if (!parts.isEmpty() && parts.back() != QLatin1String(".."))
                parts.pop_back();
            else if (root.isEmpty())
                parts.push_back(segment);
        } else {
            parts.push_back(segment);
        }
        segment.clear();
    };
    for (qsizetype i = rootLen; i < path.size(); ++i) {
        if (isSeparator(path[i]))
            flush();
        else
            segment += path[i];
    }
    // The last segment has no separator after it to trigger this.
    flush();
    const QString rest = parts.join(separator());
    // A relative path that cancels out, such as "a/..", is the current folder, and so is an empty
    // one.
    if (root.isEmpty() && rest.isEmpty())
        return QStringLiteral(".");
    return root + rest;
}

QString PathRules::dirName(const QString& path) const
{
    const qsizetype rootLen = rootLength(path);
    qsizetype end = path.size();
    // Trailing separators do not count as a component: the folder of "/a/b/" is "/a".
    while (end > rootLen && isSeparator(path[end - 1]))
        --end;
    qsizetype cut = end;
    while (cut > rootLen && !isSeparator(path[cut - 1]))
        --cut;
    // Nothing but the root stands before the last component: "/a" gives "/", and a bare "a" gives
    // ".".
    if (cut <= rootLen)
        return rootLen > 0 ? path.left(rootLen) : QStringLiteral(".");
    // Removes the separators before the last component, doubled ones too: "/a//b" gives "/a".
    while (cut > rootLen && isSeparator(path[cut - 1]))
        --cut;
    return cut <= rootLen ? path.left(rootLen) : path.left(cut);
}

QString PathRules::baseName(const QString& path) const
{
    const qsizetype rootLen = rootLength(path);
    qsizetype end = path.size();
    while (end > rootLen && isSeparator(path[end - 1]))
        --end;
    qsizetype from = end;
    while (from > rootLen && !isSeparator(path[from - 1]))
        --from;
    // Empty when the path is nothing but a root.
    return path.mid(from, end - from);
}

QString PathRules::extension(const QString& path) const
{
    const QString name = baseName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The last dot counts, so "a.tar.gz" has ".gz". A dot in first place starts a hidden file's
    // name, so ".nfo" has no extension.
    return dot > 0 ? name.mid(dot) : QString();
}

QString PathRules::stem(const QString& path) const
{
    const QString name = baseName(path);
    // Takes off exactly what extension() returns, so stem and extension together give the base
    // name again.
    return name.left(name.size() - extension(path).size());
}

bool PathRules::same(const QString& a, const QString& b) const
{
    const auto cs = m_style == Style::windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Both sides are normalized first, so "/a/./b/" and "/a/b" are the same. adoptCompleted relies
    // on this to find a job that already owns a path.
    return normalize(a).compare(normalize(b), cs) == 0;
}

// ---- names ---------------------------------------------------------------

QString sanitizeFileName(const QString& name, const QString& fallback)
{
    QString s = name;
    // Comes before the spaces are merged, as it can create a double one: "Alien: Earth" becomes
    // "Alien - Earth", and "a : b" becomes "a - b".
    s.replace(u':', QStringLiteral(" -"));

    // White space is turned into spaces before characters are deleted. Tab and newline are on the
    // deletion list too, so the other order would join "a" and "b" in "a\tb".
    QString spaced;
    spaced.reserve(s.size());
    for (QChar c : std::as_const(s)) {
        if (_isNameSpace(c)) {
            // Every white space is a space by now, so a space before this
            // one means the run has begun.
            if (spaced.isEmpty() || spaced.back() != u' ')
                spaced += u' ';
        } else {
            spaced += c;
        }
    }
    // Deleting characters may leave two spaces side by side: one again.
    QString kept;
    kept.reserve(spaced.size());
    for (QChar c : std::as_const(spaced)) {
        if (_isDeletedInName(c))
            continue;
        if (c == u' ' && !kept.isEmpty() && kept.back() == u' ')
            continue;
        kept += c;
    }
    s = _trimNameSpace(kept);
    s = _dropTrailingDotsAndSpaces(s);
    while (s.startsWith(u' '))
        s.remove(0, 1);

    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        s = fallback;
    if (_isReservedDeviceName(s))
        s.prepend(u'_');
    if (s.size() <= kMaxNameUnits)
        return s;

    const PathRules rules(PathRules::Style::posix);
    // The extension is set aside so that shortening does not cut it off. After a dot inside a long
    // title the rest may look like one; if it exceeds the limit, the name is cut as plain text.
    QString ext = rules.extension(s);
    if (ext.size() > kLongestKeptExtension)
        ext.clear();
    // With ".mkv" 146 units remain for the head. Trimming its end avoids a space before the
    // extension.
    const QString head = _trimNameSpaceEnd(_leftUnits(s, kMaxNameUnits - ext.size()));
    // The cut may have exposed a new dot or space at the end, so the rule for endings is applied
    // again.
    return _dropTrailingDotsAndSpaces(head + ext);
}

QString buildDestinationPath(const QString& root, const FileSnapshot& snapshot,
                             const PathRules& rules)
{
    const QString file = sanitizeFileName(snapshot.fileName, QStringLiteral("video.mkv"));
    if (snapshot.kind == QLatin1String("show")) {
        const QString show = sanitizeFileName(snapshot.titleName, QStringLiteral("Show"));
        // A show file without a season is treated like season 0 and goes to Specials. Season 3
        // goes to "Season 03".
        const int season = snapshot.seasonNumber.value_or(0);
        const QString seasonFolder =
            season != 0 ? QStringLiteral("Season %1").arg(season, 2, 10, QLatin1Char('0'))
                        : QStringLiteral("Specials");
        return rules.join(root, {QStringLiteral("TV Shows"), show, seasonFolder, file});
    }
    // Anything that is not a show is filed as a movie. The year is added before cleaning, so an
    // empty title with the year 2021 gives "(2021)" and not the fallback.
    QString folder = snapshot.titleName;
    if (snapshot.year)
        folder += QStringLiteral(" (%1)").arg(*snapshot.year);
    return rules.join(
        root, {QStringLiteral("Movies"), sanitizeFileName(folder, QStringLiteral("Movie")), file});
}

QString subtitlePathFor(const QString& videoPath, const SubtitleSnapshot& subtitle,
                        const PathRules& rules)
{
    const QString language =
        sanitizeFileName(subtitle.language.isEmpty() ? QStringLiteral("und") : subtitle.language);
    // The video's extension is replaced, as in film.en.forced.srt for film.mkv. deleteCompleted
    // works out the same name again to remove the file, so a change to this pattern would leave
    // files stored under the old one behind.
    QString name = rules.stem(videoPath) + u'.' + language;
    if (subtitle.forced)
        name += QStringLiteral(".forced");
    if (subtitle.sdh)
        name += QStringLiteral(".sdh");
    name += u'.' + sanitizeFileName(subtitle.format, QStringLiteral("srt"));
    return rules.join(rules.dirName(videoPath), name);
}

QString metaPathFor(const QString& videoPath, const PathRules& rules)
{
    // The extension is replaced here too: film.mkv gets film.omblameta.json. deleteCompleted
    // derives this path again as well.
    return rules.join(rules.dirName(videoPath),
                      rules.stem(videoPath) + QStringLiteral(".omblameta.json"));
}

QString uniquePath(const QString& path, const QStringList& taken, const PathRules& rules)
{
    // Normalized once up front, since the loop may go through the list many times. Together with
    // the case rule below, this matches what PathRules::same would answer.
    QStringList normalized;
    normalized.reserve(taken.size());
    for (const QString& t : taken)
        normalized.push_back(rules.normalize(t));
    const auto cs =
        rules.style() == PathRules::Style::windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString folder = rules.dirName(path);
    // Each candidate starts from the original stem, so the numbers do not pile up: after "film
    // (2).mkv" comes "film (3).mkv".
    const QString stem = rules.stem(path);
    const QString ext = rules.extension(path);
    QString candidate = path;
    for (qint64 n = 2;; ++n) {
        // Checks the given list and not the disk, so the caller must include every path to be
        // avoided. A free path comes back exactly as it was passed in. The list is finite, so some
        // number is free.
        if (!normalized.contains(rules.normalize(candidate), cs))
            return candidate;
        // Concatenated, not arg()-chained: a "%2" in a file name is no placeholder.
        candidate = rules.join(folder, stem + QStringLiteral(" (") + QString::number(n) +
                                           QStringLiteral(")") + ext);
    }
}

} // namespace ombla
