/*
 * Reads, writes and deletes one binary key, stored under a service and entry name, in the OS
 * credential store. Each method creates a qtkeychain job, hands it to run(), which starts it,
 * awaits its finished signal and returns its error code, and then maps that code to a value or a
 * StorageError.
 */
#include "platform/keychain_vault.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

namespace {
// Awaits a job; the job deletes itself after `finished`.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    // Never fall back to storing the key unencrypted beside the data.
    job->setInsecureFallback(false);
    // Stays OtherError only if finished somehow arrives without the handler below having run.
    QKeychain::Error error = QKeychain::OtherError;
    // Captures the coroutine's local by reference, which stays valid because the coroutine is
    // suspended until finished.
    QObject::connect(job, &QKeychain::Job::finished, job, [&error](QKeychain::Job *j) { error = j->error(); });
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return error;
}
} // namespace

KeychainVault::KeychainVault(QString service, QString entry)
    : m_service(std::move(service))
    , m_entry(std::move(entry))
{
}

QCoro::Task<std::optional<QByteArray>> KeychainVault::readKey()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_entry);
    QByteArray data;
    // Copies the data inside the finished handler, while the auto-deleting job still exists.
    QObject::connect(job, &QKeychain::Job::finished, job, [&data](QKeychain::Job *j) {
        data = static_cast<QKeychain::ReadPasswordJob *>(j)->binaryData();
    });
    const auto error = co_await run(job);
    // A missing entry means no key is stored, not a failure.
    if (error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (error != QKeychain::NoError) throw StorageError("credential store unavailable");
    co_return data;
}

QCoro::Task<> KeychainVault::writeKey(QByteArray key)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_entry);
    job->setBinaryData(key);
    if (co_await run(job) != QKeychain::NoError) throw StorageError("credential store unavailable");
}

QCoro::Task<> KeychainVault::deleteKey()
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(m_entry);
    const auto error = co_await run(job);
    // Deleting an entry that is already absent counts as success.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw StorageError("credential store unavailable");
}
