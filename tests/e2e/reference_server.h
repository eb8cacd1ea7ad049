#pragma once
// The reference server as a child process on a free loopback port, with a fresh database and
// its development mailbox switched on.

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ReferenceServer {
public:
    ReferenceServer();
    ~ReferenceServer();

    bool ok() const { return !m_base.isEmpty(); }
    // "http://127.0.0.1:<port>"; empty when the server did not start.
    const QString &baseUrl() const { return m_base; }
    // What the server wrote before it failed to start.
    QString output() const { return m_output; }

    // A request straight to the server (for setting up accounts); the decoded answer, or an
    // object with "status" and "body" for a failure.
    QJsonObject post(const QString &path, const QJsonObject &body);
    // The newest code mailed to `email` for `purpose` ("verify" or "reset"); empty when none.
    QString mailedCode(const QString &email, const QString &purpose);

    // An account whose address is not verified yet.
    bool registerAccount(const QString &email, const QString &password, const QString &name);
    // An account that can sign in.
    bool verifiedAccount(const QString &email, const QString &password, const QString &name);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_base;
    QString m_output;
};
