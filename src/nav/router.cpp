/*
 * Turns addresses into a stack of pages, following redirects before a page is used. go, push,
 * replace, pop and refresh each build a whole next stack and hand it to setPages, which alone
 * writes m_pages and m_shellUids and settles which identities carry over; changed is emitted only
 * after that. From the constructor on the stack holds at least one page, and location,
 * matchedLocation and refresh rely on this when they take the last one.
 */
#include "nav/router.h"

#include "core/app_log.h"

namespace ombla {

namespace {
constexpr int kMaxRedirects = 8;

// Groups the stack into navigator entries without identities.
QList<NavigatorEntry> _group(const QList<RoutePage>& pages)
{
    QList<NavigatorEntry> out;
    for (const auto& page : pages) {
        // Only neighbours join: desktop, desktop, top-level, desktop gives three entries, because
        // the page between splits the shell's run. Pages with an empty shell never join, so each
        // gets its own entry.
        if (!page.shell.isEmpty() && !out.isEmpty() && out.back().shell == page.shell) {
            out.back().pages.push_back(page);
            continue;
        }
        out.push_back(NavigatorEntry{page.shell, 0, {page}});
    }
    return out;
}
} // namespace

Router::Router(Inputs inputs, QObject* parent, const QString& initial)
    : QObject(parent), m_inputs(std::move(inputs))
{
    setPages({resolve(initial)});
}

RoutePage Router::resolve(const QString& location) const
{
    QString target = location;
    RoutePage page = matchRoute(target);
    if (!m_inputs)
        return page;
    // Each pass asks for the inputs anew. After eight redirects the page reached by the last one
    // is returned with a warning, without asking whether it would redirect again.
    for (int i = 0; i < kMaxRedirects; ++i) {
        const auto next = redirectFor(page.path, m_inputs());
        if (!next)
            return page;
        target = *next;
        page = matchRoute(target);
    }
    appLog().warn(QStringLiteral("app"), QStringLiteral("redirect loop"),
                  Json{{"location", location.toStdString()}});
    return page;
}

// Example: the stack is one top-level page with uid 1 and a desktop page is pushed. The first page
// keeps 1, the new page takes 2 and its shell entry takes 3.
void Router::setPages(QList<RoutePage> next)
{
    const QList<NavigatorEntry> before = entries();
    QList<NavigatorEntry> after = _group(next);
    QList<int> shellUids;
    // Identities survive along the common prefix only: once one entry
    // differs, everything above it is new.
    bool prefix = true;
    qsizetype flat = 0;
    for (qsizetype i = 0; i < after.size(); ++i) {
        auto& entry = after[i];
        const NavigatorEntry* old = (prefix && i < before.size()) ? &before[i] : nullptr;
        const bool sameShell = old && !entry.shell.isEmpty() && old->shell == entry.shell;
        if (!sameShell && !(old && entry.shell.isEmpty() && old->shell.isEmpty()))
            old = nullptr;
        entry.uid = sameShell ? old->uid : 0;
        bool pagesKept = old != nullptr;
        for (qsizetype j = 0; j < entry.pages.size(); ++j, ++flat) {
            RoutePage& page = next[flat];
            if (pagesKept && j < old->pages.size() && old->pages[j].sameScreen(page)) {
                page.uid = old->pages[j].uid;
            } else {
                // Once one page differs, those above it in this shell get new identities too, even
                // where they look the same.
                pagesKept = false;
                page.uid = m_nextUid++;
            }
            entry.pages[j].uid = page.uid;
        }
        // A top-level entry goes by its page's uid, which is why the copy in entry.pages was
        // updated as well.
        if (entry.shell.isEmpty())
            entry.uid = entry.pages.front().uid;
        else if (entry.uid == 0)
            entry.uid = m_nextUid++;
        // A shell that was kept but whose pages changed is still the same
        // frame; a top-level page that changed ends the common prefix.
        if (!pagesKept || !old)
            prefix = false;
        shellUids.push_back(entry.uid);
    }
    m_pages = std::move(next);
    m_shellUids = std::move(shellUids);
}

QList<NavigatorEntry> Router::entries() const
{
    QList<NavigatorEntry> out = _group(m_pages);
    for (qsizetype i = 0; i < out.size() && i < m_shellUids.size(); ++i)
        out[i].uid = m_shellUids[i];
    return out;
}

void Router::go(const QString& location)
{
    setPages({resolve(location)});
    Q_EMIT changed();
}

void Router::push(const QString& location)
{
    RoutePage page = resolve(location);
    // A redirect that lands on another location replaces, like go.
    if (Location::parse(location).path != page.path) {
        setPages({page});
    } else {
        QList<RoutePage> next = m_pages;
        next.push_back(page);
        setPages(std::move(next));
    }
    Q_EMIT changed();
}

void Router::replace(const QString& location)
{
    RoutePage page = resolve(location);
    if (Location::parse(location).path != page.path || m_pages.size() <= 1) {
        setPages({page});
    } else {
        QList<RoutePage> next = m_pages;
        next.back() = page;
        setPages(std::move(next));
    }
    Q_EMIT changed();
}

// The last page is never removed. The pages beneath come back as they were resolved earlier; the
// redirect is not run again.
bool Router::pop()
{
    if (m_pages.size() <= 1)
        return false;
    QList<RoutePage> next = m_pages;
    next.pop_back();
    setPages(std::move(next));
    Q_EMIT changed();
    return true;
}

void Router::refresh()
{
    const RoutePage top = m_pages.back();
    RoutePage next = resolve(top.location);
    // With the uid made equal, the comparison sees only a change of content. If there is one, the
    // whole stack gives way to this single page.
    next.uid = top.uid;
    if (next == top)
        return;
    setPages({next});
    Q_EMIT changed();
}

QString Router::location() const
{
    return m_pages.back().location;
}

QString Router::matchedLocation() const
{
    return m_pages.back().path;
}

QVariantList Router::pagesForView() const
{
    QVariantList out;
    out.reserve(m_pages.size());
    for (const auto& p : m_pages)
        out.push_back(p.toMap());
    return out;
}

QVariantList Router::entriesForView() const
{
    QVariantList out;
    for (const auto& e : entries()) {
        QVariantList pages;
        for (const auto& p : e.pages)
            pages.push_back(p.toMap());
        out.push_back(QVariantMap{{QStringLiteral("shell"), e.shell},
                                  {QStringLiteral("uid"), e.uid},
                                  {QStringLiteral("path"), e.pages.back().path},
                                  {QStringLiteral("pages"), pages}});
    }
    return out;
}

} // namespace ombla

#include "moc_router.cpp"
