#pragma once
// The encrypted per-user key-value store: text keys, text values, sealed at rest.
// The file's key lives in the OS credential store; without one the store lives in
// memory for this run only and nothing is written in the clear.

#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

// A store operation that could not complete.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the sealed file's key is kept (the OS credential store in production).
class KeyVault {
public:
    virtual ~KeyVault() = default;
    // The stored key, or absent when none is stored yet. Throws StorageError when the vault is unavailable.
    virtual QCoro::Task<std::optional<QByteArray>> readKey() = 0;
    // Throws StorageError when the vault is unavailable.
    virtual QCoro::Task<> writeKey(QByteArray key) = 0;
    virtual QCoro::Task<> deleteKey() = 0;
};

class SecureStorage : public QObject {
    Q_OBJECT

public:
    // The production store: the per-user file in the application data folder, its key in the OS credential store.
    static std::unique_ptr<SecureStorage> openDefault(QObject *parent = nullptr);
    // A store that keeps its values in memory only (tests, or no credential store).
    static std::unique_ptr<SecureStorage> inMemory(QObject *parent = nullptr);

    SecureStorage(QString filePath, std::unique_ptr<KeyVault> vault, QObject *parent = nullptr);
    ~SecureStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<> removeAll();

    // True when values persist across runs (a sealed file with a vault key).
    bool isPersistent() const;

    // Tests make the next operations fail to exercise callers' failure paths.
    void setFailingForTesting(bool failReads, bool failWrites);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
