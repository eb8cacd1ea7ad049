#pragma once
// A tiny HTTP server on 127.0.0.1 that serves pictures and records what each request carried,
// for tests and screenshots of views that show network pictures.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class PictureServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
    };

    explicit PictureServer(QObject *parent = nullptr);

    // "http://127.0.0.1:<port>", no trailing slash.
    QString origin() const;
    quint16 port() const { return m_server.serverPort(); }

    // Serves `png` at `path` (whatever the query); any other path answers 404.
    void serve(const QString &path, const QByteArray &png);
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // A PNG of a soft two-colour portrait, for pictures in views.
    static QByteArray portraitPng(int side = 128);

Q_SIGNALS:
    void requested();

private:
    void onConnection();

    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    QList<Request> m_requests;
};
