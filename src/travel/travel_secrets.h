#pragma once

#include "core/secure_storage.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The travel credentials (trip pass texts and box tokens) as the travel
// store reads them: synchronously, from memory. They are loaded from secure
// storage once at start and every change is written through to it in
// order. Without a keyring (or without storage at all) a value lives for
// this run only; it is never put in a file.
class TravelSecrets : public QObject
{
    Q_OBJECT
public:
    explicit TravelSecrets(std::shared_ptr<SecureStorage> storage = nullptr);

    static QString passKey(qint64 tripId);
    static QString tokenKey(qint64 boxId);

    // Reads these entries from storage into memory; entries already set in
    // this run win over what storage had.
    QCoro::Task<void> preload(QStringList keys);

    std::optional<QString> get(const QString& key) const;
    // None (or an empty text) removes the entry.
    void set(const QString& key, std::optional<QString> value);

    // Completes once every change made so far has reached storage.
    QCoro::Task<void> settled();

signals:
    void drained();

private:
    struct Change
    {
        QString key;
        std::optional<QString> value;
    };
    QCoro::Task<void> pump();

    std::shared_ptr<SecureStorage> m_storage;
    std::map<QString, QString> m_values;
    std::deque<Change> m_pending;
    bool m_pumping = false;
};

} // namespace ombla
