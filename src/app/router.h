#pragma once

#include "app/route_table.h"

#include <QObject>
#include <QVariantList>

#include <functional>

namespace ombla {

// The app's page stack over the route table. "go" replaces the stack with
// the page of a location, "push" adds one above it; every navigation and
// every refresh runs the redirect first.
class Router : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QVariantList pages READ pagesForView NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)

public:
    using Inputs = std::function<RedirectInputs()>;
    explicit Router(Inputs inputs = {}, QObject* parent = nullptr);

    void setInputs(Inputs inputs) { m_inputs = std::move(inputs); }

    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    Q_INVOKABLE bool pop();
    // Runs the redirect again for the current location (sign-in or TV mode
    // changed).
    Q_INVOKABLE void refresh();

    QString location() const;
    const QList<RoutePage>& pages() const { return m_pages; }
    QVariantList pagesForView() const;
    int depth() const { return static_cast<int>(m_pages.size()); }

Q_SIGNALS:
    void changed();

private:
    // Follows redirects (bounded, so two rules that disagree cannot loop).
    RoutePage resolve(const QString& location) const;

    Inputs m_inputs;
    QList<RoutePage> m_pages;
};

} // namespace ombla
