/*
 * Exercises SecureStorage, a key-value text store that either lives in memory or seals its values
 * into a file whose key is held by a KeyVault. Most tests pair a temporary directory with
 * FakeVault, whose key lives in an optional owned by the test. This lets a second SecureStorage on
 * the same path reopen what the first wrote, and lets the test inspect or wipe the key directly.
 * Each coroutine task is driven to completion with test::await before the next assertion. The last
 * test uses a real Secret Service on the session bus and skips when none is registered.
 */
#include "platform/keychain_vault.h"
#include "services/secure_storage.h"
#include "await.h"
#include "test_main.h"

#include <QCoro/QCoroTask>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A credential store in memory; `available` false behaves like a machine without one.
struct FakeVault : KeyVault {
    // Points at an optional owned by the test, so the key outlives each FakeVault and is shared by
    // every storage built on the same slot; an empty optional means the vault holds no key.
    std::optional<QByteArray> *slot;
    bool available = true;
    explicit FakeVault(std::optional<QByteArray> *s, bool up = true)
        : slot(s)
        , available(up)
    {
    }
    QCoro::Task<std::optional<QByteArray>> readKey() override
    {
        // Every operation throws StorageError when unavailable, which is how a test puts the
        // storage on a machine with no credential store.
        if (!available) throw StorageError("no vault");
        co_return *slot;
    }
    QCoro::Task<> writeKey(QByteArray key) override
    {
        if (!available) throw StorageError("no vault");
        *slot = key;
        co_return;
    }
    QCoro::Task<> deleteKey() override
    {
        if (!available) throw StorageError("no vault");
        // reset leaves the optional without a value, which removeAllLeavesNoKey checks with
        // has_value.
        slot->reset();
        co_return;
    }
};

using test::await;

// Returns an empty array when the file cannot be opened, so to callers a missing file and an empty
// file look the same.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class SecureStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inMemoryKeepsTextValues()
    {
        auto s = SecureStorage::inMemory();
        // A key that was never written reads as nullopt, not as an empty string.
        QCOMPARE(await(s->read(QStringLiteral("theme_id"))), std::nullopt);
        await(s->write(QStringLiteral("theme_id"), QStringLiteral("gece")));
        await(s->write(QStringLiteral("show_online"), QStringLiteral("false")));
        QCOMPARE(await(s->read(QStringLiteral("theme_id"))), QStringLiteral("gece"));
        await(s->remove(QStringLiteral("theme_id")));
        QCOMPARE(await(s->read(QStringLiteral("theme_id"))), std::nullopt);
        // removeAll also drops keys that were not removed one by one, here show_online.
        await(s->removeAll());
        QCOMPARE(await(s->read(QStringLiteral("show_online"))), std::nullopt);
        QVERIFY(!s->isPersistent());
    }

    void failingOperationsThrow()
    {
        auto s = SecureStorage::inMemory();
        await(s->write(QStringLiteral("k"), QStringLiteral("v")));
        // With both flags set, read, write and removeAll all throw StorageError.
        s->setFailingForTesting(true, true);
        QVERIFY_THROWS_EXCEPTION(StorageError, await(s->read(QStringLiteral("k"))));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(s->write(QStringLiteral("k"), QStringLiteral("w"))));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(s->removeAll()));
        // With the flags off again, the read shows that the failed write left the earlier value v
        // in place.
        s->setFailingForTesting(false, false);
        QCOMPARE(await(s->read(QStringLiteral("k"))), QStringLiteral("v"));
    }

    void sealedFilePersistsWithoutPlaintext()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sealed"));
        // Starts empty, so the first write has to create a key and hand it to the vault.
        std::optional<QByteArray> vaultKey;
        // The non-ASCII letters make the round trip also cover multibyte UTF-8 text.
        const QString token = QStringLiteral("eyJ-secret-access-token-ğüşiöç");
        {
            // The inner scope destroys the first storage before the file is inspected and
            // reopened.
            SecureStorage s(path, std::make_unique<FakeVault>(&vaultKey));
            await(s.write(QStringLiteral("access_token"), token));
            await(s.write(QStringLiteral("refresh_token"), QStringLiteral("refresh-secret-123")));
            QVERIFY(s.isPersistent());
        }
        QVERIFY(vaultKey.has_value());
        const QByteArray raw = fileBytes(path);
        QVERIFY(!raw.isEmpty());
        // Neither the values nor the key names may appear in the raw file bytes, so the names are
        // sealed along with the values.
        for (const QByteArray &plain : {token.toUtf8(), QByteArray("refresh-secret-123"), QByteArray("access_token"),
                                        QByteArray("refresh_token")})
            QVERIFY2(!raw.contains(plain), plain.constData());
        // Neither group nor others may have read permission on the sealed file.
        QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

        // A new instance given the same vault key decrypts what the first instance wrote.
        SecureStorage again(path, std::make_unique<FakeVault>(&vaultKey));
        QCOMPARE(await(again.read(QStringLiteral("access_token"))), token);
    }

    void removeAllLeavesNoKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sealed"));
        std::optional<QByteArray> vaultKey;
        SecureStorage s(path, std::make_unique<FakeVault>(&vaultKey));
        await(s.write(QStringLiteral("access_token"), QStringLiteral("a")));
        await(s.write(QStringLiteral("onboarding_done"), QStringLiteral("true")));
        await(s.removeAll());
        // removeAll deletes the sealed file and also the vault key.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!vaultKey.has_value());

        SecureStorage fresh(path, std::make_unique<FakeVault>(&vaultKey));
        QCOMPARE(await(fresh.read(QStringLiteral("onboarding_done"))), std::nullopt);
        // Writing again after a sign-out works with a new key.
        await(s.write(QStringLiteral("theme_id"), QStringLiteral("orman")));
        QVERIFY(vaultKey.has_value());
        // A third instance reads the value back, so the file written after removeAll is sealed
        // with the new key.
        SecureStorage third(path, std::make_unique<FakeVault>(&vaultKey));
        QCOMPARE(await(third.read(QStringLiteral("theme_id"))), QStringLiteral("orman"));
    }

    void withoutCredentialStoreKeepsValuesInMemoryOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sealed"));
        std::optional<QByteArray> none;
        // With the vault down, writes still succeed and can be read back from this instance, but
        // nothing reaches the disk.
        SecureStorage s(path, std::make_unique<FakeVault>(&none, false));
        await(s.write(QStringLiteral("access_token"), QStringLiteral("tok")));
        QCOMPARE(await(s.read(QStringLiteral("access_token"))), QStringLiteral("tok"));
        QVERIFY(!s.isPersistent());
        QVERIFY(!QFile::exists(path));
    }

    void fileSealedWithLostKeyIsSetAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sealed"));
        std::optional<QByteArray> vaultKey;
        {
            SecureStorage s(path, std::make_unique<FakeVault>(&vaultKey));
            await(s.write(QStringLiteral("k"), QStringLiteral("v")));
        }
        const QByteArray old = fileBytes(path);
        vaultKey.reset(); // the credential store lost the key
        SecureStorage s(path, std::make_unique<FakeVault>(&vaultKey));
        // With no key to open the file, the read reports no value instead of throwing.
        QCOMPARE(await(s.read(QStringLiteral("k"))), std::nullopt);
        // The old sealed bytes end up unchanged at the same path with .unreadable appended.
        QCOMPARE(fileBytes(path + QStringLiteral(".unreadable")), old);
    }

    void concurrentFirstReadsShareOneLoad()
    {
        QTemporaryDir dir;
        std::optional<QByteArray> vaultKey;
        SecureStorage s(dir.filePath(QStringLiteral("store.sealed")), std::make_unique<FakeVault>(&vaultKey));
        // Both writes start before either is awaited, so the second may begin while the first is
        // still loading or creating the key; both values must survive.
        auto a = s.write(QStringLiteral("a"), QStringLiteral("1"));
        auto b = s.write(QStringLiteral("b"), QStringLiteral("2"));
        await(std::move(a));
        await(std::move(b));
        QCOMPARE(await(s.read(QStringLiteral("a"))), QStringLiteral("1"));
        QCOMPARE(await(s.read(QStringLiteral("b"))), QStringLiteral("2"));
    }

    void realCredentialStore()
    {
        // When this variable is set, a missing Secret Service fails the test instead of skipping
        // it.
        const bool inSession = qEnvironmentVariableIsSet("TOLAMI_SESSION_SCRATCH");
        auto *bus = QDBusConnection::sessionBus().interface();
        if (!bus || !bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            if (inSession) QFAIL("the test session has no Secret Service");
            QSKIP("no Secret Service on this session bus (run under scripts/session)");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sealed"));
        // Appending the process id gives each run its own keyring entry.
        const QString service = QStringLiteral("TolamiTest-%1").arg(QCoreApplication::applicationPid());
        {
            SecureStorage s(path, std::make_unique<KeychainVault>(service));
            await(s.write(QStringLiteral("access_token"), QStringLiteral("from-the-keyring")));
            QVERIFY(s.isPersistent());
        }
        {
            SecureStorage s(path, std::make_unique<KeychainVault>(service));
            QCOMPARE(await(s.read(QStringLiteral("access_token"))), QStringLiteral("from-the-keyring"));
            await(s.removeAll());
        }
        // A fresh vault on the same service name reads nullopt, so removeAll also deleted the key
        // from the keyring.
        KeychainVault vault(service);
        QCOMPARE(await(vault.readKey()), std::nullopt);
    }
};

TOLAMI_TEST_MAIN(SecureStorageTest)
#include "secure_storage_test.moc"
