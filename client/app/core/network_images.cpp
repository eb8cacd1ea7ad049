/*
 * Fetches and shows network pictures through one shared manager. NetworkImages owns that manager
 * and its disk cache, builds each request with the headers its kind calls for, and keeps decoded
 * images in a memory cache keyed by header kind and source. NetworkImage loads once its component
 * is complete and again whenever source or headers change, cancelling any reply in flight. It then
 * paints the decoded image with its fill mode, corner radius and mirroring.
 */
#include "core/network_images.h"

#include "services/session.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 diskCacheBytes = 100 * 1024 * 1024;
// QCache cost is each image's byte size, so this caps decoded pictures at 64 MiB in total.
constexpr int decodedCacheBytes = 64 * 1024 * 1024;

int defaultPort(const QString &scheme) {
    if (scheme == u"https"_s) return 443;
    if (scheme == u"http"_s) return 80;
    return -1;
}
} // namespace

NetworkImages &NetworkImages::instance() {
    static auto *images = new NetworkImages; // process-wide, lives on the UI thread
    return *images;
}

NetworkImages::NetworkImages()
    : m_network(new QNetworkAccessManager(this))
    , m_decoded(decodedCacheBytes) {
    // Pictures only: the API's own requests go through their own manager, without this cache.
    auto *cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/images"_s);
    cache->setMaximumCacheSize(diskCacheBytes);
    m_network->setCache(cache);
}

bool NetworkImages::sameOrigin(const QUrl &a, const QUrl &b) {
    if (!a.isValid() || !b.isValid() || a.host().isEmpty()) return false;
    const QString scheme = a.scheme().toLower();
    // Default ports are filled in, so an https URL without a port matches the same host with port
    // 443.
    return scheme == b.scheme().toLower() && a.host() == b.host() &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

QNetworkRequest NetworkImages::request(const QUrl &url, Kind kind) const {
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    switch (kind) {
    case Kind::Plain:
        break;
    case Kind::WithSession: {
        const Session &session = Session::instance();
        // A URL outside the API's origin gets a plain request, so the session's headers never
        // leave that origin.
        if (!sameOrigin(url, QUrl(session.apiBase()))) break;
        for (const auto &[name, value] : session.authHeaders())
            req.setRawHeader(name, value);
        // The token must not follow a redirect to another origin.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        break;
    }
    case Kind::Tile:
        if (!m_tileUserAgent.isEmpty()) req.setRawHeader("User-Agent", m_tileUserAgent);
        break;
    }
    return req;
}

QImage NetworkImages::cached(const QString &key) const {
    const QImage *image = m_decoded.object(key);
    return image ? *image : QImage();
}

void NetworkImages::remember(const QString &key, const QImage &image) {
    const qsizetype bytes = image.sizeInBytes();
    // An image as large as the whole cache is not kept: 4096x4096 ARGB32 is exactly 64 MiB and is
    // skipped.
    if (bytes > 0 && bytes < decodedCacheBytes) m_decoded.insert(key, new QImage(image), int(bytes));
}

NetworkImage::NetworkImage(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

NetworkImage::~NetworkImage() {
    cancel();
}

void NetworkImage::setSource(const QString &source) {
    if (m_source == source) return;
    m_source = source;
    // Before completion the load is left to componentComplete, so setting source and headers
    // together at creation issues only one request.
    if (isComponentComplete()) load();
    Q_EMIT sourceChanged();
}

void NetworkImage::setHeaders(Headers headers) {
    if (m_headers == headers) return;
    m_headers = headers;
    if (isComponentComplete()) load();
    Q_EMIT headersChanged();
}

void NetworkImage::setFillMode(FillMode mode) {
    if (m_fillMode == mode) return;
    m_fillMode = mode;
    update();
    Q_EMIT fillModeChanged();
}

void NetworkImage::setRadius(qreal radius) {
    if (qFuzzyCompare(m_radius, radius)) return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void NetworkImage::setMirror(bool mirror) {
    if (m_mirror == mirror) return;
    m_mirror = mirror;
    update();
    Q_EMIT mirrorChanged();
}

void NetworkImage::componentComplete() {
    QQuickPaintedItem::componentComplete();
    load();
}

void NetworkImage::setStatus(Status status) {
    if (m_status == status) return;
    m_status = status;
    Q_EMIT statusChanged();
}

QString NetworkImage::cacheKey() const {
    // The header kind is part of the key, so one URL loaded with and without the session is cached
    // twice.
    return QString::number(int(m_headers)) + u' ' + m_source;
}

void NetworkImage::cancel() {
    if (!m_reply) return;
    // Only this item's connections are cut, so abort's finished signal no longer reaches the
    // handler here, while the reply's own deleteLater still runs.
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    m_reply = nullptr;
}

void NetworkImage::load() {
    cancel();
    m_image = QImage();
    update();
    const QUrl url(m_source);
    if (m_source.isEmpty()) return setStatus(Null);
    // Only http and https are fetched; other schemes such as file or qrc end in Error.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) return setStatus(Error);

    const QImage known = NetworkImages::instance().cached(cacheKey());
    if (!known.isNull()) {
        m_image = known;
        return setStatus(Ready);
    }

    auto &images = NetworkImages::instance();
    // The cast relies on Headers and NetworkImages::Kind listing Plain, WithSession and Tile in
    // the same order.
    QNetworkReply *reply = images.network().get(images.request(url, NetworkImages::Kind(int(m_headers))));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    m_reply = reply;
    setStatus(Loading);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        m_reply = nullptr;
        QImage image;
        if (reply->error() == QNetworkReply::NoError) image = QImage::fromData(reply->readAll());
        if (image.isNull()) return setStatus(Error);
        m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Any later source or headers change would have cancelled this handler first, so cacheKey
        // still matches the request.
        NetworkImages::instance().remember(cacheKey(), m_image);
        update();
        setStatus(Ready);
    });
}

void NetworkImage::paint(QPainter *painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) return;
    const QRectF box(0, 0, width(), height());
    QSizeF drawn = m_image.size();
    // A 200x100 image in a 100x100 item becomes 200x100 for Cover, centred at x -50 and cropped by
    // the clip, or 100x50 at y 25 for Fit.
    switch (m_fillMode) {
    case Cover:
        drawn.scale(box.size(), Qt::KeepAspectRatioByExpanding);
        break;
    case Fit:
        drawn.scale(box.size(), Qt::KeepAspectRatio);
        break;
    case Stretch:
        drawn = box.size();
        break;
    }
    QRectF target(QPointF(0, 0), drawn);
    target.moveCenter(box.center());

    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter->setClipPath(clip);
    } else {
        painter->setClipRect(box);
    }
    if (m_mirror) {
        // Translating by the width before scaling x by -1 flips the picture within the item's own
        // box.
        painter->translate(width(), 0);
        painter->scale(-1, 1);
    }
    painter->drawImage(target, m_image);
}
