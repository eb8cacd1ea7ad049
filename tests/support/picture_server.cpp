/*
 * Serves registered PNG bytes over HTTP on a loopback port that the system picks, and keeps a log
 * of the requests. Each connection's bytes are collected until the blank line that ends the
 * headers. The request line and headers are then parsed into a Request and appended to the log.
 * The reply is the file for the path without its query, or a 404. The connection is then closed
 * and requested() is emitted. portraitPng draws a test picture in memory.
 */
#include "picture_server.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTcpSocket>

PictureServer::PictureServer(QObject *parent)
    : QObject(parent) {
    // Port 0 lets the system choose a free port; origin() and port() read it back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &PictureServer::onConnection);
}

QString PictureServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void PictureServer::serve(const QString &path, const QByteArray &png) {
    m_files.insert(path, png);
}

void PictureServer::onConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // One buffer per connection, shared with the lambda, because readyRead may deliver the
        // request head in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request r;
            // A request line such as "GET /media/ayse.png?s=2 HTTP/1.1" splits on spaces, and
            // element 1 is the target. value() gives an empty array when it is missing.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.path = QString::fromUtf8(first.value(1));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // colon > 0 skips lines with no name before the colon. Names are lower-cased and
                // values trimmed. A repeated header keeps its last value, because QHash::insert
                // replaces.
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                     lines[i].mid(colon + 1).trimmed());
            }
            m_requests.append(r);
            // The query is cut only for the lookup: "/media/ayse.png?s=2" finds "/media/ayse.png",
            // while the logged path keeps "?s=2".
            const auto file = m_files.constFind(r.path.section(u'?', 0, 0));
            QByteArray answer;
            if (file != m_files.cend()) {
                // Content-Length plus Connection: close lets the client read exactly the PNG bytes
                // before the server hangs up.
                answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: "
                         "no-store\r\nContent-Length: " +
                         QByteArray::number(file->size()) + "\r\nConnection: close\r\n\r\n" + *file;
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            socket->write(answer);
            socket->disconnectFromHost();
            Q_EMIT requested();
        });
    }
}

QByteArray PictureServer::portraitPng(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0, QColor(0xE8, 0xB4, 0x7A));
    sky.setColorAt(1, QColor(0x8E, 0x4A, 0x5C));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3B, 0x2A, 0x30));
    // For side 160, the head is a circle of radius 32 at (80, 67.2). The body's centre (80, 163.2)
    // lies below the bottom edge, so only its top shows, from y of about 105.6.
    p.drawEllipse(QPointF(side * 0.5, side * 0.42), side * 0.2, side * 0.2);
    p.drawEllipse(QPointF(side * 0.5, side * 1.02), side * 0.38, side * 0.36);
    p.end();
    QByteArray png;
    // The PNG is encoded into a QBuffer over `png`, so no file is written.
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}
