#pragma once

// The theater themes as the views read them: colours as text, the label
// with its emoji and the picker's caption.

#include "looks/theater_theme.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// id, label, blurb, drape (at 90 %), drapeShadow, trim, light, wall, stars.
QVariantMap theaterThemeView(const TheaterTheme& theme);
// The picker's caption: the theme's blurb, or the general sentence for
// none or an unknown id.
QString theaterThemeCaption(const QString& id);

class TheaterLooks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList themes READ themes CONSTANT)
public:
    explicit TheaterLooks(QObject* parent = nullptr) : QObject(parent) {}
    QVariantList themes() const;
    // The theme of this id; an empty map for none or an unknown id.
    Q_INVOKABLE QVariantMap theme(const QString& id) const;
    Q_INVOKABLE QString caption(const QString& id) const { return theaterThemeCaption(id); }
};

} // namespace ombla
