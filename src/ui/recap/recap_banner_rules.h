#pragma once

// What the home page's recap banner needs of the rules: which year it
// offers today and the line of headline numbers under its title.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// A banner 1250 pixels wide or wider takes the wide layout.
inline constexpr double kRecapBannerWideFrom = 1250;

class RecapBannerRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit RecapBannerRules(QObject* parent = nullptr) : QObject(parent) {}

    // The year the banner offers on the device's date from the recap
    // years (undefined while they load or failed, or for none).
    Q_INVOKABLE QVariant year(const QVariant& years) const;
    // The line under the title; the general sentence without a recap.
    Q_INVOKABLE QString line(const QVariant& recap) const;
    Q_INVOKABLE bool wide(double width) const { return width >= kRecapBannerWideFrom; }
};

} // namespace ombla
