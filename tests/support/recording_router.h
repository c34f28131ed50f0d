#pragma once

// A router that records where a screen went, as the app's router would take
// it: "pop", "go <to>" and "replace <to>". It can go back unless told not.

#include <QObject>
#include <QStringList>

namespace ombla::test {

class RecordingRouter : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    bool poppable = true;
    Q_INVOKABLE bool canPop() const { return poppable; }
    Q_INVOKABLE bool pop()
    {
        calls << QStringLiteral("pop");
        return true;
    }
    Q_INVOKABLE void go(const QString& to) { calls << QStringLiteral("go ") + to; }
    Q_INVOKABLE void replace(const QString& to) { calls << QStringLiteral("replace ") + to; }
};

} // namespace ombla::test
