#pragma once

#include "nav/route_table.h"

#include <QObject>
#include <QVariantList>

#include <functional>

namespace ombla {

// One entry of the root navigator: a page shown above everything, or a
// shell (desktop or TV) whose own navigator holds a run of its pages.
struct NavigatorEntry
{
    QString shell; // empty for a top-level page
    int uid = 0;
    QList<RoutePage> pages; // one for a top-level page
};

// The app's page stack over the route table. "go" replaces the stack with
// the page of a location, "push" adds one above it; every navigation and
// every refresh runs the redirect first.
class Router : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString matchedLocation READ matchedLocation NOTIFY changed)
    Q_PROPERTY(QVariantList pages READ pagesForView NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entriesForView NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)

public:
    using Inputs = std::function<RedirectInputs()>;
    explicit Router(Inputs inputs = {}, QObject* parent = nullptr,
                    const QString& initial = QStringLiteral("/"));

    void setInputs(Inputs inputs) { m_inputs = std::move(inputs); }

    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    // Puts the page of a location in place of the page on top.
    Q_INVOKABLE void replace(const QString& location);
    Q_INVOKABLE bool canPop() const { return m_pages.size() > 1; }
    Q_INVOKABLE bool pop();
    // Runs the redirect again for the current location (sign-in or TV mode
    // changed).
    Q_INVOKABLE void refresh();

    // The whole address of the page on top.
    QString location() const;
    // The matched path of the page on top (the path of an address that
    // matched nothing).
    QString matchedLocation() const;
    const QList<RoutePage>& pages() const { return m_pages; }
    // The pages grouped into the root navigator's entries: consecutive
    // pages of one shell share that shell's navigator.
    QList<NavigatorEntry> entries() const;
    QVariantList pagesForView() const;
    QVariantList entriesForView() const;
    int depth() const { return static_cast<int>(m_pages.size()); }

Q_SIGNALS:
    void changed();

private:
    // Follows redirects (bounded, so two rules that disagree cannot loop).
    RoutePage resolve(const QString& location) const;
    // Installs the next stack, keeping the identities of pages and shells
    // that stay in place.
    void setPages(QList<RoutePage> next);

    Inputs m_inputs;
    QList<RoutePage> m_pages;
    QList<int> m_shellUids; // parallel to entries()
    int m_nextUid = 1;
};

} // namespace ombla
