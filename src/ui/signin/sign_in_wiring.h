#pragma once

// The sign-in page wired to the app: preferences through the prefs entry,
// probes through the API client without sign-in, the compatibility note
// from the compat entries, and the backdrop's pictures from the saved home.

#include "registry/registry.h"
#include "ui/signin/sign_in_page.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The tail of the compatibility note, by whether the app updates itself.
QString compatTail(bool updaterSupported);

SignInPageSeams appSignInSeams(reg::Registry& registry);

class SignInPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
public:
    using QObject::QObject;

    // A page owned by `owner` (the screen), following the preferences while
    // it lives; null without a registry.
    Q_INVOKABLE ombla::SignInPage* create(QObject* owner) const;
    // At most 24 pictures of the saved home page; empty without one.
    Q_INVOKABLE QStringList backdropArtwork() const;
    QString appVersion() const;
};

} // namespace ombla
