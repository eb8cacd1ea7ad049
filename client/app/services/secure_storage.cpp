/*
 * Keeps a text-to-text map in memory that is loaded lazily by the first read, write or remove, and
 * saves it as one encrypted file whose key is held by a KeyVault. On first load the vault key
 * decrypts the file into the map. If there is no usable key, any existing file is renamed aside
 * and a new key is created. Each write or remove changes the map through change(), which seals the
 * whole map again and replaces the file. If persisting fails, change() puts the old map back. When
 * libsodium cannot start, there is no vault or path, or the vault fails, `persistent` stays false
 * and values live only in memory for the run.
 */
#include "services/secure_storage.h"

#include "platform/keychain_vault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoro/QCoroSignal>

#include <sodium.h>

namespace {
// File layout: magic, nonce, secretbox(JSON object of the values).
constexpr char magic[] = "TLMS1";
// sizeof counts the terminating NUL, so 6 - 1 = 5 header bytes are written and the NUL is never
// stored.
constexpr qsizetype magicSize = sizeof(magic) - 1;

// Serializes the map as compact JSON and encrypts it with a new random nonce on every call. The
// output size is magic + nonce + MAC + plaintext; a 10-byte JSON text gives 5 + 24 + 16 + 10 = 55
// bytes.
QByteArray seal(const QMap<QString, QString> &values, const QByteArray &key)
{
    QJsonObject o;
    for (auto it = values.cbegin(); it != values.cend(); ++it) o.insert(it.key(), it.value());
    const QByteArray plain = QJsonDocument(o).toJson(QJsonDocument::Compact);

    QByteArray out(magicSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    std::memcpy(p, magic, magicSize);
    unsigned char *nonce = p + magicSize;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // The MAC and ciphertext are written right after the nonce. The key must be
    // crypto_secretbox_KEYBYTES long, and load and createKey only ever set a key of that size.
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return out;
}

std::optional<QMap<QString, QString>> unseal(const QByteArray &data, const QByteArray &key)
{
    const qsizetype header = magicSize + crypto_secretbox_NONCEBYTES;
    // Even an empty plaintext carries the header and the MAC, so anything shorter, or without the
    // magic prefix, cannot be a sealed file.
    if (data.size() < header + qsizetype(crypto_secretbox_MACBYTES) || !data.startsWith(magic)) return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const unsigned char *nonce = p + magicSize;
    const qsizetype cipherSize = data.size() - header;
    // For the 55-byte example, cipherSize is 55 - 29 = 26, and the plaintext is 26 - 16 = 10
    // bytes.
    QByteArray plain(cipherSize - qsizetype(crypto_secretbox_MACBYTES), '\0');
    // A nonzero result means a wrong key or altered bytes. The caller treats this the same as a
    // bad format.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), p + header,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(plain);
    if (!doc.isObject()) return std::nullopt;
    QMap<QString, QString> values;
    const QJsonObject o = doc.object();
    // Values that are not JSON strings come back as empty strings through toString().
    for (auto it = o.begin(); it != o.end(); ++it) values.insert(it.key(), it.value().toString());
    return values;
}
} // namespace

// Derives from QObject so that loaded() can be a signal that concurrent first calls await.
struct SecureStorage::Impl : QObject {
    Q_OBJECT
public:
    QString path;
    std::unique_ptr<KeyVault> vault;
    QMap<QString, QString> values;
    // Empty before load, when there is no vault, and after removeAll until the next persist
    // creates a new key.
    QByteArray key;
    enum class State { Unloaded, Loading, Loaded } state = State::Unloaded;
    bool persistent = false;
    bool failReads = false;
    bool failWrites = false;

    // Runs load() only once. Calls that arrive while it is suspended wait for loaded() instead of
    // starting a second load.
    QCoro::Task<> ensureLoaded()
    {
        if (state == State::Loaded) co_return;
        if (state == State::Loading) {
            co_await qCoro(this, &Impl::loaded);
            co_return;
        }
        state = State::Loading;
        co_await load();
        state = State::Loaded;
        Q_EMIT loaded();
    }

    QCoro::Task<> load()
    {
        // The inMemory store (null vault, empty path) returns here, so it never touches the disk
        // or a vault.
        if (!vault || path.isEmpty()) co_return;
        std::optional<QByteArray> stored;
        try {
            stored = co_await vault->readKey();
        } catch (const StorageError &) {
            // No credential store: keep the values in memory for this run, write nothing.
            co_return;
        }
        // A stored key of the wrong length is handled like a missing key.
        if (stored && stored->size() == crypto_secretbox_KEYBYTES) {
            key = *stored;
            QFile file(path);
            // If the file cannot be opened, for example because it does not exist yet, the map
            // stays empty. The store is still persistent, and the first write creates the file.
            if (file.open(QIODevice::ReadOnly)) {
                if (auto v = unseal(file.readAll(), key)) {
                    values = std::move(*v);
                } else {
                    // Closed first so the rename acts on a file this object no longer holds open.
                    file.close();
                    setAside();
                }
            }
            // Set even when the file was set aside, so the next write seals a new file with the
            // same key.
            persistent = true;
            co_return;
        }
        // No usable key: a file sealed with a lost key can never be read again.
        if (QFile::exists(path)) setAside();
        // If no new key can be stored, the store stays memory-only for this run.
        persistent = co_await createKey();
    }

    // The new key is adopted only after the vault has stored it, so no file is sealed with a key
    // the vault does not hold.
    QCoro::Task<bool> createKey()
    {
        QByteArray fresh(crypto_secretbox_KEYBYTES, '\0');
        crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(fresh.data()));
        try {
            co_await vault->writeKey(fresh);
        } catch (const StorageError &) {
            co_return false;
        }
        key = fresh;
        co_return true;
    }

    // Keeps an unreadable file instead of overwriting it, so that nothing is destroyed silently.
    void setAside() const
    {
        // Replaces any earlier set-aside copy, so only the latest unreadable file is kept.
        const QString aside = path + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::rename(path, aside);
    }

    // Writes the sealed file; a store whose key was dropped by removeAll gets a new key first.
    QCoro::Task<> persist()
    {
        if (!persistent) co_return;
        // The && short-circuits, so createKey runs only when the key is empty.
        if (key.isEmpty() && !(co_await createKey())) {
            persistent = false; // the credential store went away: memory only from now on
            co_return;
        }
        // Creates the parent folder on first write.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the previous file in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw StorageError("store file cannot be written");
        // Read and write for the owner only.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(seal(values, key));
        if (!file.commit()) throw StorageError("store file cannot be written");
    }

    // Applies a change to the values and persists it; on failure the values stay as they were.
    template <typename Change>
    QCoro::Task<> change(Change apply)
    {
        // The map is copied before the change so that a StorageError from persist can restore it.
        // The error is then rethrown to the caller.
        const auto previous = values;
        apply(values);
        try {
            co_await persist();
        } catch (const StorageError &) {
            values = previous;
            throw;
        }
    }

Q_SIGNALS:
    void loaded();
};

std::unique_ptr<SecureStorage> SecureStorage::openDefault(QObject *parent)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_unique<SecureStorage>(dir + QStringLiteral("/store.sealed"),
                                           std::make_unique<KeychainVault>(QStringLiteral("Tolami")), parent);
}

// Empty path and null vault: load returns at once and isPersistent stays false.
std::unique_ptr<SecureStorage> SecureStorage::inMemory(QObject *parent)
{
    return std::make_unique<SecureStorage>(QString(), nullptr, parent);
}

SecureStorage::SecureStorage(QString filePath, std::unique_ptr<KeyVault> vault, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    // sodium_init returns 1 when already initialized, which is not below zero. Only a real failure
    // drops the vault.
    if (sodium_init() < 0) vault.reset(); // no cipher: memory only
    d->path = std::move(filePath);
    d->vault = std::move(vault);
}

SecureStorage::~SecureStorage()
{
    // Wipes the key bytes before the QByteArray is freed.
    if (!d->key.isEmpty()) sodium_memzero(d->key.data(), size_t(d->key.size()));
}

bool SecureStorage::isPersistent() const { return d->persistent; }

void SecureStorage::setFailingForTesting(bool failReads, bool failWrites)
{
    d->failReads = failReads;
    d->failWrites = failWrites;
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key)
{
    co_await d->ensureLoaded();
    if (d->failReads) throw StorageError("read failed");
    const auto it = d->values.constFind(key);
    // An absent key gives nullopt rather than an error.
    if (it == d->values.cend()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> SecureStorage::write(QString key, QString value)
{
    co_await d->ensureLoaded();
    if (d->failWrites) throw StorageError("write failed");
    // The lambda runs inside change() before persist is awaited, so capturing key and value by
    // reference is bounded by this call.
    co_await d->change([&](QMap<QString, QString> &v) { v.insert(key, value); });
}

QCoro::Task<> SecureStorage::remove(QString key)
{
    co_await d->ensureLoaded();
    if (d->failWrites) throw StorageError("delete failed");
    // Removing a key that is not present writes nothing.
    if (!d->values.contains(key)) co_return;
    co_await d->change([&](QMap<QString, QString> &v) { v.remove(key); });
}

QCoro::Task<> SecureStorage::removeAll()
{
    co_await d->ensureLoaded();
    if (d->failWrites) throw StorageError("delete failed");
    d->values.clear();
    if (!d->persistent) co_return;
    // Nothing of the old store survives: the file and its key both go; the next write makes a new key.
    if (QFile::exists(d->path) && !QFile::remove(d->path)) throw StorageError("store file cannot be removed");
    // Zeroed and then cleared, so persist finds an empty key and creates a new one on the next
    // write.
    sodium_memzero(d->key.data(), size_t(d->key.size()));
    d->key.clear();
    // A StorageError from deleteKey reaches the caller after the in-memory key is already gone.
    co_await d->vault->deleteKey();
}

#include "secure_storage.moc"
