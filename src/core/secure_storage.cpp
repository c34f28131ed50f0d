/*
 * Each call makes a one-off keychain job for the service and key, starts it and suspends until
 * `finished` arrives; read() reports an error as no value, while write() and remove() throw.
 */
#include "core/secure_storage.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

namespace ombla {

SecureStorage::SecureStorage(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // The signal is awaited from before start(), so a job that finishes quickly is not missed.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
    // The job deletes itself after finishing, so its error and text are read straight after
    // resuming, with no other co_await between.
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<void> SecureStorage::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (job->error() != QKeychain::NoError)
        throw SecureStorageError(job->errorString().toStdString());
}

QCoro::Task<void> SecureStorage::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStorageError(job->errorString().toStdString());
}

} // namespace ombla
