#pragma once
// The OS credential store through qtkeychain: Windows Credential Manager, Secret Service on Linux.

#include "services/secure_storage.h"

class KeychainVault : public KeyVault {
public:
    explicit KeychainVault(QString service, QString entry = QStringLiteral("store-key"));

    QCoro::Task<std::optional<QByteArray>> readKey() override;
    QCoro::Task<> writeKey(QByteArray key) override;
    QCoro::Task<> deleteKey() override;

private:
    QString m_service;
    QString m_entry;
};
