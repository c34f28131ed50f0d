/*
 * Turns locations into pages and keeps them as a stack whose last entry is on show. Each
 * navigation passes through resolve, changes the stack, then emits changed. The constructor adds
 * one page and pop refuses to remove the last, so back() has a page to return.
 */
#include "app/router.h"

#include "core/app_log.h"

namespace ombla {

namespace {
constexpr int kMaxRedirects = 8;
}

Router::Router(Inputs inputs, QObject* parent) : QObject(parent), m_inputs(std::move(inputs))
{
    m_pages.push_back(resolve(QStringLiteral("/")));
}

RoutePage Router::resolve(const QString& location) const
{
    QString target = location;
    RoutePage page = matchRoute(target);
    if (!m_inputs)
        return page;
    // The page is matched again after each redirect, so rules can chain. After eight follows the
    // last page reached is returned with a warning.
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

void Router::go(const QString& location)
{
    m_pages = {resolve(location)};
    Q_EMIT changed();
}

void Router::push(const QString& location)
{
    RoutePage page = resolve(location);
    // A redirect that lands on another location replaces, like go.
    if (Location::parse(location).path != page.path) {
        // With [A, B] on the stack, a push redirected to C leaves [C].
        m_pages = {page};
    } else {
        m_pages.push_back(page);
    }
    Q_EMIT changed();
}

bool Router::pop()
{
    if (m_pages.size() <= 1)
        return false;
    m_pages.pop_back();
    Q_EMIT changed();
    return true;
}

void Router::refresh()
{
    // An unchanged top page keeps the pages below it and emits nothing; a changed one becomes the
    // whole stack.
    const RoutePage top = m_pages.back();
    const RoutePage next = resolve(top.location);
    if (next.location == top.location && next == top)
        return;
    m_pages = {next};
    Q_EMIT changed();
}

QString Router::location() const
{
    return m_pages.back().location;
}

QVariantList Router::pagesForView() const
{
    QVariantList out;
    out.reserve(m_pages.size());
    for (const auto& p : m_pages)
        out.push_back(QVariant::fromValue(p));
    return out;
}

} // namespace ombla
