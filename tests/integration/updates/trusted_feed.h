#pragma once

// The feed's client trusts the test server's own self-signed certificate,
// and only that one: any other certificate error still fails the request.
#include "updates/update_feed.h"

#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>

#include <gtest/gtest.h>

namespace ombla::test {

inline void trustServer(const HttpUpdateFeed& feed, const QString& certPath)
{
    QFile f(certPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QSslCertificate cert(f.readAll(), QSsl::Pem);
    ASSERT_FALSE(cert.isNull());
    feed.client()->setReplyHook([cert](QNetworkReply* reply) {
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [reply, cert](const QList<QSslError>& errors) {
                             for (const auto& e : errors) {
                                 if (e.certificate() != cert)
                                     return;
                             }
                             reply->ignoreSslErrors(errors);
                         });
    });
}

} // namespace ombla::test
