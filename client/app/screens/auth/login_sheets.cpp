/*
 * Supplies the text of the two login information sheets. The KVKK summary is assembled once from
 * the configured domain and data-protection address. Its extent setter keeps the drag height
 * within the declared limits.
 */
#include "screens/auth/login_sheets.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString SafetySheet::heading() { return u"Güvenlik ilkeleri"_s; }

QString SafetySheet::text()
{
    return u"Verilerin kontrolü sende. İstediğin zaman görünürlüğünü düzenleyebilir, kişileri engelleyebilir ve "
           u"bildirebilirsin."_s;
}

// The domain appears twice, once as the controller and once as the prefix of the full-text path;
// the text is never rebuilt afterwards.
KvkkSheet::KvkkSheet(QString webDomain, QString dataProtectionEmail, QObject *parent)
    : QObject(parent)
    , m_text(u"Veri sorumlusu: "_s + webDomain
             + u". E-posta, görünen ad, profil bilgileri ve kullanım verilerin; hesap işletimi, güvenlik ve "
               u"moderasyon amacıyla işlenir. Dini/kültürel alanlar isteğe bağlıdır, şifreli saklanır ve keşfette "
               u"kullanılmaz. Verilerin satılmaz, reklamcılarla paylaşılmaz. Erişim, düzeltme ve silme için "_s
             + dataProtectionEmail
             + u" adresine yazabilir, hesabını uygulamadan silebilirsin. Tam metin: "_s + webDomain
             + u"/gizlilik.html"_s)
{
}

QString KvkkSheet::heading() { return u"KVKK Aydınlatma Metni (özet)"_s; }

void KvkkSheet::setExtent(double v)
{
    // Clamping comes first, so a drag to 0.95 stores 0.9. It also keeps values well away from
    // zero, where qFuzzyCompare does not work.
    v = std::clamp(v, minimumExtent, maximumExtent);
    if (qFuzzyCompare(v, m_extent)) return;
    m_extent = v;
    Q_EMIT extentChanged();
}
