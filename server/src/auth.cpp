// Accounts and sessions: registration with e-mail verification, sign-in,
// password reset, rotating refresh tokens, sign-out and Google sign-in.
#include "auth.h"
#include "json_columns.h"
#include "app.h"
#include "http.h"
#include "members.h"

#include <sodium.h>

#include <mutex>

namespace tolami {

namespace {

// These purpose values are stored in email_codes.purpose and MailItem.purpose. Because the upsert
// in issueCode conflicts on (user_id, purpose), a user holds at most one pending code per purpose.
constexpr const char *kPurposeVerify = "verify";
constexpr const char *kPurposeReset = "reset";

std::string normalizedEmail(const std::string &raw) {
    const std::string email = toLowerAscii(trim(raw));
    const auto at = email.find('@');
    const bool ok = email.size() <= 254 && at != std::string::npos && at > 0 && at == email.rfind('@') &&
                    email.find('.', at) != std::string::npos && email.back() != '.' &&
                    email.find_first_of(" \t\r\n") == std::string::npos;
    if (!ok) throw ApiError(400, "Geçerli bir e-posta adresi yaz.");
    return email;
}

void checkPassword(const std::string &password) {
    // Length is counted in UTF-8 code points, not bytes, and an empty result is treated as invalid
    // text. Allowed lengths run from 12 to 256 inclusive. For example "şifreşifre12" is 12 code
    // points but 14 bytes, so it passes.
    const auto len = utf8Length(password);
    if (!len) throw ApiError(400, "Şifre geçerli bir metin olmalı.");
    if (*len < 12) throw ApiError(400, "Şifre en az 12 karakter olmalı.");
    if (*len > 256) throw ApiError(400, "Şifre en fazla 256 karakter olabilir.");
}

std::string hashPassword(const App &app, const std::string &password) {
    char out[crypto_pwhash_STRBYTES];
    // The libsodium string carries the algorithm, cost parameters and salt, so verifyPassword can
    // check hashes made under any pwhashOps/pwhashMem setting. A failure surfaces as a server
    // error, not as an ApiError.
    if (crypto_pwhash_str(out, password.data(), password.size(), app.cfg.pwhashOps, app.cfg.pwhashMem) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verifyPassword(const std::string &hash, const std::string &password) {
    // Any nonzero result, whether from a wrong password or a malformed stored hash, yields false.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

json authUser(Db &db, const std::string &userId) {
    auto s =
        db.q("SELECT id, email, display_name, avatar_url, email_verified FROM users WHERE id = ?", userId);
    // Returns JSON null when no user has this id. avatarUrl may also be null.
    if (!s.step()) return nullptr;
    return json{{"id", s.text(0)},
                {"email", s.text(1)},
                {"displayName", s.text(2)},
                {"avatarUrl", textOrNull(s, 3)},
                {"emailVerified", s.i64(4) != 0}};
}

// Stores a new code (replacing the previous one of that purpose) and returns it.
std::string issueCode(App &app, Db &db, const std::string &userId, const char *purpose) {
    const std::string code = newSixDigitCode();
    const Millis now = app.clock.now();
    const Millis expires =
        now + std::chrono::duration_cast<std::chrono::milliseconds>(app.cfg.codeTtl).count();
    // Only the code's hash is stored. The upsert also resets attempts and created_at, so a fresh
    // code restarts both the attempt count and the resend timer.
    db.q("INSERT INTO email_codes(user_id, purpose, code_hash, expires_at, attempts, created_at) VALUES "
         "(?,?,?,?,0,?) "
         "ON CONFLICT(user_id, purpose) DO UPDATE SET code_hash = excluded.code_hash, expires_at = "
         "excluded.expires_at, "
         "attempts = 0, created_at = excluded.created_at",
         userId, purpose, sha256Hex(code), expires, now)
        .run();
    return code;
}

void mailCode(App &app, const std::string &email, const char *purpose, const std::string &code) {
    // Any purpose other than "verify" gets the reset wording.
    const bool verify = std::string(purpose) == kPurposeVerify;
    // The body states codeTtl.count() as the number of minutes.
    const auto minutes = std::to_string(app.cfg.codeTtl.count());
    MailItem m;
    m.to = email;
    m.purpose = purpose;
    m.code = code;
    m.sentAt = app.clock.now();
    m.subject = verify ? "Tolami e-posta doğrulama kodun" : "Tolami şifre sıfırlama kodun";
    m.body = (verify ? "E-posta adresini doğrulamak için kodun: " : "Şifreni sıfırlamak için kodun: ") +
             code + "\nKod " + minutes +
             " dakika geçerli. Bu isteği sen yapmadıysan bu e-postayı yok sayabilirsin.";
    // The plaintext code travels only in the mail item. The database keeps its hash.
    app.mailbox.send(std::move(m));
}

// Refuses a new code while the last one is younger than the resend interval.
void checkResendInterval(App &app, Db &db, const std::string &userId, const char *purpose) {
    auto s = db.q("SELECT created_at FROM email_codes WHERE user_id = ? AND purpose = ?", userId, purpose);
    // With no earlier code there is nothing to wait for.
    if (!s.step()) return;
    const Millis interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(app.cfg.resendInterval).count();
    // created_at is rewritten by every issueCode, so the wait counts from the latest code. For
    // example, with a 60000 ms interval and a code created at 1000000, a request at 1030000 is
    // refused because 30000 < 60000.
    if (app.clock.now() - s.i64(0) < interval)
        throw ApiError(429, "Yeni kodu bir dakika sonra isteyebilirsin.");
}

// Checks a typed code; a wrong code counts an attempt (committed) and throws.
void consumeCode(App &app, Tx &tx, const std::string &userId, const char *purpose, const std::string &code) {
    auto s =
        tx->q("SELECT code_hash, expires_at, attempts FROM email_codes WHERE user_id = ? AND purpose = ?",
              userId, purpose);
    // Checks run in this order: missing row, too many attempts, expiry, then the comparison.
    if (!s.step()) throw ApiError(400, "Geçerli bir kod yok. Yeni kod iste.");
    const std::string stored = s.text(0);
    const Millis expires = s.i64(1);
    const auto attempts = s.i64(2);
    // Once attempts reaches maxCodeAttempts, even a correct unexpired code is refused until
    // issueCode resets the counter. With a limit of 5, the fifth wrong try stores 5 and the next
    // request stops here.
    if (attempts >= app.cfg.maxCodeAttempts) throw ApiError(429, "Çok fazla hatalı deneme. Yeni kod iste.");
    if (app.clock.now() >= expires) throw ApiError(400, "Kodun süresi doldu. Yeni kod iste.");
    const std::string typed = sha256Hex(code);
    // Compares equal-length hex hashes with sodium_memcmp, whose running time does not depend on
    // where they differ.
    if (typed.size() != stored.size() || sodium_memcmp(typed.data(), stored.data(), typed.size()) != 0) {
        tx->q("UPDATE email_codes SET attempts = attempts + 1 WHERE user_id = ? AND purpose = ?", userId,
              purpose)
            .run();
        // Commits now so the counted attempt persists, because the throw skips the caller's own
        // commit.
        tx.commit();
        throw ApiError(400, "Kod hatalı.");
    }
    // A matching code is deleted inside the caller's transaction, so it can be used once.
    tx->q("DELETE FROM email_codes WHERE user_id = ? AND purpose = ?", userId, purpose).run();
}

std::string checkedCode(const json &body) {
    const std::string code = trim(reqString(body, "code"));
    // Accepts exactly six ASCII digits after trimming. Leading zeros are kept, so "012345" is
    // valid.
    if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string::npos)
        throw ApiError(400, "6 haneli kodu gir.");
    return code;
}

struct Account {
    std::string id;
    // Absent for members stored without a password hash, such as those created through Google
    // sign-in.
    std::optional<std::string> passwordHash;
    bool verified = false;
};

std::optional<Account> findAccount(Db &db, const std::string &email) {
    auto s = db.q("SELECT id, password_hash, email_verified FROM users WHERE email = ?", email);
    if (!s.step()) return std::nullopt;
    return Account{s.text(0), s.optText(1), s.i64(2) != 0};
}

std::string uniqueInviteCode(Db &db) {
    // The 32-letter alphabet leaves out I, O, 0 and 1. sizeof minus 1 drops the terminating NUL,
    // and randombytes_uniform picks an unbiased index. Six picks give 32^6 = 1073741824 codes, and
    // a code already in use is simply drawn again.
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        std::string code = "TOL-";
        for (int i = 0; i < 6; ++i)
            code += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
        auto s = db.q("SELECT 1 FROM users WHERE invite_code = ?", code);
        if (!s.step()) return code;
    }
}

void requireConsent(const json &body) {
    // The trimmed consentVersion must be non-blank and ageConfirmed must be true. Both are checked
    // before any account work.
    const std::string consent = trim(reqString(body, "consentVersion"));
    if (consent.empty()) throw ApiError(400, "Kayıt için KVKK aydınlatma metnini onaylaman gerekli.");
    if (!reqBool(body, "ageConfirmed"))
        throw ApiError(400, "Devam etmek için 18 yaşından büyük olduğunu onayla.");
}

// Google's token-info endpoint checks the signature; we check audience, issuer and expiry.
json verifyGoogleToken(App &app, const std::string &idToken) {
    const std::string &url = app.cfg.googleTokenInfoUrl;
    // Splits the configured URL at the first '/' after "://" into a scheme-and-host part for the
    // client and a path for the request. A URL without such a '/' is a configuration error.
    const auto schemeEnd = url.find("://");
    const auto pathStart = schemeEnd == std::string::npos ? std::string::npos : url.find('/', schemeEnd + 3);
    if (pathStart == std::string::npos) throw std::runtime_error("invalid token-info URL");
    httplib::Client client(url.substr(0, pathStart));
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    const auto res =
        client.Get(url.substr(pathStart), httplib::Params{{"id_token", idToken}}, httplib::Headers{});
    // No response at all, such as a network failure or timeout, gives 502. A non-200 status or a
    // body that is not a JSON object gives 401.
    if (!res) throw ApiError(502, "Google doğrulama servisine ulaşılamadı, tekrar dene.");
    const json info = json::parse(res->body, nullptr, false);
    if (res->status != 200 || !info.is_object()) throw ApiError(401, "Google kimliği doğrulanamadı.");
    const auto text = [&](const char *k) {
        // A missing or non-string field reads as empty, which makes every check below fail.
        return info.contains(k) && info[k].is_string() ? info[k].get<std::string>() : "";
    };
    const std::string iss = text("iss");
    // email_verified is accepted either as the string "true" or as boolean true.
    const bool verified = text("email_verified") == "true" ||
                          (info.contains("email_verified") && info["email_verified"] == true);
    long long exp = 0;
    try {
        // exp is in seconds. An unparsable value leaves 0, which fails the expiry test.
        exp = std::stoll(text("exp"));
    } catch (...) {
    }
    // aud must equal the configured client id, iss must be one of the two issuer forms, and sub
    // and email must be present. exp is scaled to milliseconds, so 1700000000 becomes
    // 1700000000000 before the comparison with clock.now().
    if (text("aud") != app.cfg.googleClientId ||
        (iss != "accounts.google.com" && iss != "https://accounts.google.com") || text("sub").empty() ||
        text("email").empty() || !verified || exp * 1000 <= app.clock.now())
        throw ApiError(401, "Google kimliği doğrulanamadı.");
    return info;
}

} // namespace

// Adds a new access and refresh token pair to an existing session row. Only SHA-256 hashes are
// stored, and the plaintext tokens appear once, in this reply. expiresIn is accessTokenTtl.count()
// in that duration's own unit, while the stored expiries are in milliseconds.
json issueSession(App &app, Db &db, const std::string &userId, const std::string &sessionId) {
    const Millis now = app.clock.now();
    const std::string access = newToken();
    const std::string refresh = newToken();
    const auto accessMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(app.cfg.accessTokenTtl).count();
    const auto refreshMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(app.cfg.refreshTokenTtl).count();
    db.q("INSERT INTO access_tokens(token_hash, session_id, user_id, expires_at) VALUES (?,?,?,?)",
         sha256Hex(access), sessionId, userId, now + accessMs)
        .run();
    db.q("INSERT INTO refresh_tokens(token_hash, session_id, expires_at) VALUES (?,?,?)", sha256Hex(refresh),
         sessionId, now + refreshMs)
        .run();
    return json{{"accessToken", access},
                {"refreshToken", refresh},
                {"tokenType", "Bearer"},
                {"expiresIn", app.cfg.accessTokenTtl.count()},
                {"user", authUser(db, userId)}};
}

json startSession(App &app, Db &db, const std::string &userId) {
    // Each sign-in gets its own session row, and logout, password reset and refresh-token reuse
    // end sign-ins by deleting these rows.
    const std::string sessionId = newId("ses_");
    db.q("INSERT INTO sessions(id, user_id, created_at) VALUES (?,?,?)", sessionId, userId, app.clock.now())
        .run();
    return issueSession(app, db, userId, sessionId);
}

std::string createMember(App &app, Db &db, const NewMember &m) {
    const std::string id = newId("usr_");
    // Every new member gets a fresh invite code drawn on the same db handle, so the uniqueness
    // check runs inside the caller's transaction.
    db.q("INSERT INTO users(id, email, password_hash, display_name, invite_code, invited_by, email_verified, "
         "consent_version, google_sub, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)",
         id, m.email, m.passwordHash, m.displayName, uniqueInviteCode(db), m.invitedBy, m.verified,
         m.consentVersion, m.googleSub, app.clock.now())
        .run();
    return id;
}

void registerAuthRoutes(Router &r) {
    App &app = r.app();
    // Compared against when the e-mail is unknown, so that timing does not tell.
    const auto dummyHash = std::make_shared<std::string>();
    const auto dummyOnce = std::make_shared<std::once_flag>();
    const auto dummy = [&app, dummyHash, dummyOnce]() -> const std::string & {
        std::call_once(*dummyOnce, [&] { *dummyHash = hashPassword(app, randomHex(16)); });
        return *dummyHash;
    };

    r.post(
        "/v1/auth/register",
        [](Ctx &c) {
            const json &b = c.body();
            const std::string email = normalizedEmail(reqString(b, "email"));
            const std::string password = reqString(b, "password");
            // Validation and the slow hashing happen before the transaction opens.
            checkPassword(password);
            const std::string name =
                checkedText(reqString(b, "displayName"), 2, 50, "Görünen ad en az 2 karakter olmalı.",
                            "Görünen ad en fazla 50 karakter olabilir.");
            requireConsent(b);
            const std::string invite = toLowerAscii(trim(optString(b, "inviteCode").value_or("")));
            const std::string hash = hashPassword(c.app, password);

            Tx tx(c.app.db);
            if (auto existing = findAccount(tx.db(), email)) {
                // A duplicate address gets 403 while unverified, pointing to the code, and 409
                // once verified.
                if (!existing->verified)
                    throw ApiError(
                        403,
                        "Bu e-posta adresi kayıtlı ama henüz doğrulanmadı. Sana gönderdiğimiz kodu gir.");
                throw ApiError(409, "Bu e-posta adresiyle zaten bir hesap var. Giriş yapabilirsin.");
            }
            std::optional<std::string> invitedBy;
            if (!invite.empty()) {
                // Invite codes match regardless of case: the input is lowercased and the column is
                // compared through lower().
                auto s = tx->q("SELECT id FROM users WHERE lower(invite_code) = ?", invite);
                if (!s.step()) throw ApiError(400, "Davet kodu geçersiz.");
                invitedBy = s.text(0);
            }
            NewMember m;
            m.email = email;
            m.passwordHash = hash;
            m.displayName = name;
            m.invitedBy = invitedBy;
            m.consentVersion = trim(reqString(b, "consentVersion"));
            const std::string id = createMember(c.app, tx.db(), m);
            const std::string code = issueCode(c.app, tx.db(), id, kPurposeVerify);
            json user = authUser(tx.db(), id);
            tx.commit();
            // The mail goes out only after the commit, so a registration that fails sends no code.
            mailCode(c.app, email, kPurposeVerify, code);
            // Answers 201 without tokens. A session starts only after verify-email.
            c.ok(json{{"user", user}, {"verificationRequired", true}}, 201);
        },
        Access::Public);

    r.post(
        "/v1/auth/verify-email",
        [](Ctx &c) {
            const json &b = c.body();
            const std::string email = normalizedEmail(reqString(b, "email"));
            const std::string code = checkedCode(b);
            Tx tx(c.app.db);
            const auto account = findAccount(tx.db(), email);
            // An unknown address gets the same message as a missing code.
            if (!account) throw ApiError(400, "Geçerli bir kod yok. Yeni kod iste.");
            if (account->verified)
                throw ApiError(409, "Bu e-posta adresi zaten doğrulanmış. Giriş yapabilirsin.");
            // On success the code is deleted, the address marked verified and the first session
            // started, all in one commit.
            consumeCode(c.app, tx, account->id, kPurposeVerify, code);
            tx->q("UPDATE users SET email_verified = 1 WHERE id = ?", account->id).run();
            json session = startSession(c.app, tx.db(), account->id);
            tx.commit();
            c.ok(session);
        },
        Access::Public);

    r.post(
        "/v1/auth/resend-code",
        [](Ctx &c) {
            const std::string email = normalizedEmail(reqString(c.body(), "email"));
            Tx tx(c.app.db);
            const auto account = findAccount(tx.db(), email);
            // Unknown and already verified addresses get the same answer and no mail.
            if (!account || account->verified) {
                c.ok(json{{"sent", true}});
                return;
            }
            // Throttles first, then replaces any earlier verify code.
            checkResendInterval(c.app, tx.db(), account->id, kPurposeVerify);
            const std::string code = issueCode(c.app, tx.db(), account->id, kPurposeVerify);
            tx.commit();
            mailCode(c.app, email, kPurposeVerify, code);
            c.ok(json{{"sent", true}});
        },
        Access::Public);

    r.post(
        "/v1/auth/login",
        [dummy](Ctx &c) {
            const json &b = c.body();
            const std::string email = normalizedEmail(reqString(b, "email"));
            const std::string password = reqString(b, "password");
            std::optional<Account> account;
            {
                // The account is read in a short transaction that closes before hashing.
                Tx tx(c.app.db);
                account = findAccount(tx.db(), email);
            }
            // Hashing runs outside the database lock: it is slow on purpose.
            const bool good = account && account->passwordHash
                                  ? verifyPassword(*account->passwordHash, password)
                                  : (verifyPassword(dummy(), password), false);
            if (!good) throw ApiError(401, "E-posta veya şifre hatalı.");
            // The verification check comes after the password check, so only someone who knows the
            // password learns the address is unverified.
            if (!account->verified)
                throw ApiError(403,
                               "E-posta adresin henüz doğrulanmadı. Sana gönderdiğimiz 6 haneli kodu gir.");
            Tx tx(c.app.db);
            // A fresh transaction re-checks the member through memberExists and gives the same 401
            // as a wrong password.
            if (!memberExists(tx.db(), account->id)) throw ApiError(401, "E-posta veya şifre hatalı.");
            json session = startSession(c.app, tx.db(), account->id);
            tx.commit();
            c.ok(session);
        },
        Access::Public);

    r.post(
        "/v1/auth/forgot-password",
        [](Ctx &c) {
            const std::string email = normalizedEmail(reqString(c.body(), "email"));
            Tx tx(c.app.db);
            const auto account = findAccount(tx.db(), email);
            // Only unknown addresses skip the mail. Unverified and passwordless accounts also
            // receive a reset code.
            if (!account) {
                c.ok(json{{"sent", true}});
                return;
            }
            checkResendInterval(c.app, tx.db(), account->id, kPurposeReset);
            const std::string code = issueCode(c.app, tx.db(), account->id, kPurposeReset);
            tx.commit();
            mailCode(c.app, email, kPurposeReset, code);
            c.ok(json{{"sent", true}});
        },
        Access::Public);

    r.post(
        "/v1/auth/reset-password",
        [](Ctx &c) {
            const json &b = c.body();
            const std::string email = normalizedEmail(reqString(b, "email"));
            const std::string code = checkedCode(b);
            const std::string password = reqString(b, "newPassword");
            checkPassword(password);
            // Hashing happens before the transaction opens.
            const std::string hash = hashPassword(c.app, password);
            Tx tx(c.app.db);
            const auto account = findAccount(tx.db(), email);
            if (!account) throw ApiError(400, "Geçerli bir kod yok. Yeni kod iste.");
            consumeCode(c.app, tx, account->id, kPurposeReset, code);
            // The code proves the mailbox, so the address counts as verified too.
            tx->q("UPDATE users SET password_hash = ?, email_verified = 1 WHERE id = ?", hash, account->id)
                .run();
            // Deleting every session of the member signs out all devices after a reset.
            tx->q("DELETE FROM sessions WHERE user_id = ?", account->id).run();
            tx.commit();
            c.ok(json{{"reset", true}});
        },
        Access::Public);

    r.post(
        "/v1/auth/refresh",
        [](Ctx &c) {
            const std::string token = reqString(c.body(), "refreshToken");
            Tx tx(c.app.db);
            // The join means a token whose session row is gone is not found and gets the generic
            // 401.
            auto s = tx->q("SELECT r.session_id, r.expires_at, r.used_at, s.user_id FROM refresh_tokens r "
                           "JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?",
                           sha256Hex(token));
            if (!s.step()) throw ApiError(401, "Oturum yenilenemedi, yeniden giriş yap.");
            const std::string sessionId = s.text(0);
            const Millis expires = s.i64(1);
            // used_at is set when a token is rotated.
            const bool used = !s.isNull(2);
            const std::string userId = s.text(3);
            if (used) {
                // A rotated token came back: someone holds a copy, so the whole session ends.
                tx->q("DELETE FROM sessions WHERE id = ?", sessionId).run();
                tx.commit();
                throw ApiError(401, "Oturum yenilenemedi, yeniden giriş yap.");
            }
            // An expired token is refused without changing anything.
            if (c.app.clock.now() >= expires) throw ApiError(401, "Oturum yenilenemedi, yeniden giriş yap.");
            // Marks the presented token used, then issues a new pair in the same session, so each
            // refresh token works once.
            tx->q("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?", c.app.clock.now(),
                  sha256Hex(token))
                .run();
            json session = issueSession(c.app, tx.db(), userId, sessionId);
            tx.commit();
            c.ok(session);
        },
        Access::Public);

    r.post(
        "/v1/auth/logout",
        [](Ctx &c) {
            const std::string token = reqString(c.body(), "refreshToken");
            Tx tx(c.app.db);
            // An unknown token deletes nothing but still reports loggedOut, so the reply does not
            // reveal whether the token existed.
            tx->q("DELETE FROM sessions WHERE id IN (SELECT session_id FROM refresh_tokens WHERE token_hash "
                  "= ?)",
                  sha256Hex(token))
                .run();
            tx.commit();
            c.ok(json{{"loggedOut", true}});
        },
        Access::Public);

    r.post(
        "/v1/auth/google",
        [](Ctx &c) {
            // Without a configured client id, Google sign-in answers 503 before any outside call.
            if (c.app.cfg.googleClientId.empty())
                throw ApiError(503, "Google ile giriş bu sunucuda yapılandırılmadı. E-posta ile devam et.");
            const json &b = c.body();
            const std::string idToken = reqString(b, "idToken");
            // Consent is checked before calling Google.
            requireConsent(b);
            const auto requestedName = optString(b, "displayName");
            const json info = verifyGoogleToken(c.app, idToken);
            const std::string sub = info["sub"].get<std::string>();
            const std::string email = normalizedEmail(info["email"].get<std::string>());

            Tx tx(c.app.db);
            std::string userId;
            // Matches first by Google subject, then by normalized email, and otherwise creates a
            // member.
            if (auto s = tx->q("SELECT id FROM users WHERE google_sub = ?", sub); s.step()) {
                userId = s.text(0);
            } else if (auto account = findAccount(tx.db(), email)) {
                // Google has verified the address, so it may take over the account of that address.
                userId = account->id;
                tx->q("UPDATE users SET google_sub = ?, email_verified = 1 WHERE id = ?", sub, userId).run();
            } else {
                std::string name = requestedName ? trim(*requestedName) : "";
                if (name.empty() && info.contains("name") && info["name"].is_string())
                    name = trim(info["name"].get<std::string>());
                if (name.empty()) name = email.substr(0, email.find('@'));
                NewMember m;
                m.email = email;
                m.displayName = checkedText(name, 2, 50, "Görünen ad en az 2 karakter olmalı.",
                                            "Görünen ad en fazla 50 karakter olabilir.");
                m.verified = true;
                m.googleSub = sub;
                m.consentVersion = trim(reqString(b, "consentVersion"));
                userId = createMember(c.app, tx.db(), m);
            }
            json session = startSession(c.app, tx.db(), userId);
            tx.commit();
            c.ok(session);
        },
        Access::Public);
}

} // namespace tolami

namespace tolami {
// Exposes the file-local hashPassword, with the same cost settings, to other files.
std::string hashPasswordFor(const App &app, const std::string &password) {
    return hashPassword(app, password);
}
} // namespace tolami
