#pragma once
// Pictures shown from the network: one manager with a shared disk cache, requests that carry
// exactly the headers their kind calls for, and the item that shows them.
//
// The bearer token stays in C++: an image asks for the session's headers by kind, and the
// token is added only when the URL's origin is the API's own (Session.apiBase).

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class NetworkImages : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        Plain,       // no extra header (pictures of map pins)
        WithSession, // the session's authorisation, to the API's origin only (avatars, photos, post images)
        Tile,        // the tile server's "User-Agent"
    };

    static NetworkImages &instance();

    QNetworkAccessManager &network() { return *m_network; }

    // The request for `url` with the headers of `kind`.
    QNetworkRequest request(const QUrl &url, Kind kind) const;

    // Same scheme, host and port (default ports filled in).
    static bool sameOrigin(const QUrl &a, const QUrl &b);

    // The "User-Agent" that tile requests carry (set once by the map).
    void setTileUserAgent(QByteArray userAgent) { m_tileUserAgent = std::move(userAgent); }
    const QByteArray &tileUserAgent() const { return m_tileUserAgent; }

    // Decoded pictures kept in memory, keyed by kind and URL.
    QImage cached(const QString &key) const;
    void remember(const QString &key, const QImage &image);
    void forgetDecoded() { m_decoded.clear(); }

private:
    NetworkImages();

    QNetworkAccessManager *m_network;
    QByteArray m_tileUserAgent;
    QCache<QString, QImage> m_decoded;
};

// Shows the picture at `source`; while loading, and when the load fails, it shows nothing, so
// whatever lies below shows through.
class NetworkImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Headers headers READ headers WRITE setHeaders NOTIFY headersChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)

public:
    enum Headers { Plain, WithSession, Tile };
    Q_ENUM(Headers)
    enum FillMode { Cover, Fit, Stretch };
    Q_ENUM(FillMode)
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit NetworkImage(QQuickItem *parent = nullptr);
    ~NetworkImage() override;

    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    Headers headers() const { return m_headers; }
    void setHeaders(Headers headers);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror);
    Status status() const { return m_status; }
    QSize imageSize() const { return m_image.size(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void headersChanged();
    void fillModeChanged();
    void radiusChanged();
    void mirrorChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void cancel();
    void setStatus(Status status);
    QString cacheKey() const;

    QString m_source;
    Headers m_headers = Plain;
    FillMode m_fillMode = Cover;
    qreal m_radius = 0;
    bool m_mirror = false;
    Status m_status = Null;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};
