#pragma once

// The e-mail and password dialogs' state: the two fields, the error line
// and the busy flag. A save that runs keeps the dialog open until its
// answer comes: the dialog then closes with that answer, so the caller is
// never told "not changed" about a change the server made.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class AccountDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "email" or "password".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
public:
    // What Save calls: the first field and the current password; none on
    // success or the sentence to show.
    using Change = std::function<QCoro::Task<std::optional<QString>>(QString, QString)>;

    explicit AccountDialogState(QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString value() const { return m_value; }
    void setValue(const QString& v);
    QString currentPassword() const { return m_current; }
    void setCurrentPassword(const QString& v);
    QVariant error() const { return m_error ? QVariant(*m_error) : QVariant(); }
    bool busy() const { return m_busy; }
    QString title() const;

    // Replaces the account operation (tests); by default the signed-in
    // user's AuthController does the change.
    void setChange(Change change) { m_change = std::move(change); }

    // Does nothing while busy; finished(true) once the change is made.
    Q_INVOKABLE void save();

Q_SIGNALS:
    void changed();
    void finished(bool done);

private:
    static QCoro::Task<void> _save(QPointer<AccountDialogState> self, Change change, QString value,
                                   QString current);
    Change defaultChange() const;

    QString m_kind = QStringLiteral("password");
    QString m_value;
    QString m_current;
    std::optional<QString> m_error;
    bool m_busy = false;
    Change m_change;
};

} // namespace ombla
