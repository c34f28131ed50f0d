#pragma once

#include "registry/registry.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The notes history dialog's view of the bundled notes.
class WhatsNewHistoryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Newest first, each {version, body, current}; empty also when loading failed.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit WhatsNewHistoryState(QObject* parent = nullptr);
    bool loading() const { return m_loading; }
    QVariantList entries() const { return m_entries; }

Q_SIGNALS:
    void changed();

private:
    void refresh();

    bool m_loading = true;
    QVariantList m_entries;
    reg::Subscription m_notes;
};

} // namespace ombla
