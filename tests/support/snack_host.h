#pragma once

// A page's snack host without a view: the messages it was asked to show.

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace ombla::test {

class Snacks : public QObject
{
    Q_OBJECT
public:
    QStringList shown;
    Q_INVOKABLE void show(const QVariant& text, const QVariant&) { shown << text.toString(); }
};

} // namespace ombla::test
