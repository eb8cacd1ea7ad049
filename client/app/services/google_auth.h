#pragma once
// Google sign-in on the desktop: the system browser shows Google's account chooser, the answer
// comes back to a loopback listener, and the authorisation code is exchanged (with PKCE) for the
// tokens, of which the identity token is handed on.

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <string>

// No server client id was built into the program.
class GoogleNotConfiguredException : public std::exception {
public:
    const char *what() const noexcept override;
    static QString text();
};

// The user closed or cancelled the account chooser (or never came back from it).
class GoogleSignInCancelledException : public std::exception {
public:
    const char *what() const noexcept override { return "Google sign-in cancelled"; }
};

// The sign-in ended without an identity token.
class GoogleIdTokenMissingException : public std::exception {
public:
    const char *what() const noexcept override { return "Google sign-in gave no identity token"; }
};

class GoogleAuthService : public QObject {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl authorization;
        QUrl token;
    };
    // Opens the account chooser; false when no browser could be started.
    using BrowserOpener = std::function<bool(const QUrl &)>;

    // A flow the user leaves unfinished (browser closed) counts as cancelled after this long.
    static constexpr std::chrono::minutes flowLimit{5};
    static Endpoints googleEndpoints();

    explicit GoogleAuthService(QString serverClientId, QObject *parent = nullptr);
    // Tests point the flow at their own endpoints and play the browser.
    GoogleAuthService(QString serverClientId, Endpoints endpoints, BrowserOpener opener,
                      std::chrono::milliseconds limit, QObject *parent = nullptr);

    // The identity token of the chosen account. Throws GoogleNotConfiguredException at once, without
    // any traffic, when the client id is empty; GoogleSignInCancelledException or
    // GoogleIdTokenMissingException as their names say; std::runtime_error for anything else.
    QCoro::Task<QString> signInAndGetIdToken();

    // PKCE (S256): the challenge sent with the authorisation request for a verifier.
    static QByteArray challengeFor(const QByteArray &verifier);

private:
    QString m_clientId;
    Endpoints m_endpoints;
    BrowserOpener m_opener;
    std::chrono::milliseconds m_limit;
};
