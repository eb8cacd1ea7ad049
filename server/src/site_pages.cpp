/*
 * Builds two complete, static UTF-8 HTML documents at compile time and returns them as C strings.
 * A function-like macro produces the shared page head by pasting the page title between adjacent
 * string literals. Each page's body follows as a raw string literal, so the head and body join
 * into one null-terminated array. The macro is undefined before the getters so it stays private to
 * this file. The two documents carry the same text-version label and link to each other by
 * relative path, so editing one may call for a matching edit to the other.
 */
#include "site_pages.h"

namespace tolami {

namespace {

// The title argument must be a string literal, because it is spliced between adjacent literals; a
// runtime string would not compile. The head opens html, head and body and ends inside body, so
// every page built with it must close body and html itself. The inline stylesheet is shared, so
// changing it restyles both pages.
#define TOLAMI_PAGE_HEAD(title)                                                                            \
    "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"                              \
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" title              \
    " · Tolami</title>\n<style>body{font-family:system-ui,sans-serif;max-width:46rem;margin:2rem auto;"    \
    "padding:0 1rem;line-height:1.6;color:#2a1a20}h1,h2{color:#7a1f3d}</style>\n</head>\n<body>\n"

// The raw-string delimiter html lets the body contain double quotes and apostrophes without
// escaping. The terminator sequence must never appear inside the text, or the literal would end
// early. Concatenation with the macro output happens at compile time, so the whole page is a
// single constant array.
constexpr const char kPrivacy[] = TOLAMI_PAGE_HEAD("Gizlilik Politikası") R"html(<h1>Gizlilik Politikası</h1>
<p>Bu metin, Tolami’yi kullanırken hangi bilgilerinin işlendiğini, neden işlendiğini ve bunlar üzerinde
hangi haklara sahip olduğunu anlatır. Metin sürümü: kvkk-v1.</p>

<h2>Hangi bilgileri işliyoruz?</h2>
<ul>
<li><strong>Hesap bilgileri:</strong> e-posta adresin, görünen adın ve şifrenin tek yönlü özeti
(şifrenin kendisi saklanmaz).</li>
<li><strong>Profil bilgileri:</strong> hakkında yazdıkların, ilgi alanların, şehir ve ilçen, profil
fotoğrafların.</li>
<li><strong>Konum:</strong> yalnızca paylaşmayı seçersen. Haritada tam konumun değil, yaklaşık 1 km’lik
bir bölge gösterilir; haritada görünmeyi profil ayarlarından kapatabilirsin.</li>
<li><strong>Kullanım bilgileri:</strong> beğeniler, eşleşmeler, mesajlar, topluluk paylaşımları,
etkinlik katılımları ve son görülme zamanın.</li>
<li><strong>Görüşmeler:</strong> aramanın zamanı ve durumu. Ses ve görüntü cihazlar arasında doğrudan
aktarılır, sunucularımızda kaydedilmez.</li>
<li><strong>Güvenlik ve destek:</strong> engellediğin kişiler, yaptığın bildirimler, destek talepleri
ve oturum bilgileri.</li>
</ul>

<h2>Neden işliyoruz?</h2>
<p>Hesabını işletmek, seni diğer üyelerle tanıştırmak, mesajlaşma ve görüşmeleri sağlamak, topluluğu
güvenli tutmak (kötüye kullanımı önlemek, bildirimleri incelemek) ve destek taleplerini yanıtlamak için.</p>

<h2>Kimlerle paylaşıyoruz?</h2>
<p>Verilerin satılmaz, reklamcılarla paylaşılmaz. Profilinde gösterdiğin bilgiler diğer üyelere
görünür. Google ile giriş yaparsan kimliğin Google tarafından doğrulanır. Harita görüntüleri
OpenStreetMap karo sunucusundan yüklenir; bu sırada IP adresin o sunucuya iletilir. Yasal bir
zorunluluk olduğunda yetkili kurumlarla paylaşım yapılabilir.</p>

<h2>Ne kadar süre saklıyoruz?</h2>
<p>Bilgilerin hesabın açık kaldığı sürece saklanır. Hesabını uygulamadan sildiğinde profilin,
fotoğrafların, eşleşmelerin, birebir sohbetlerin ve oturumların silinir.</p>

<h2>Hakların</h2>
<p>Verilerine erişmek, düzeltilmesini ya da silinmesini istemek için uygulamadaki destek ekranından
talep açabilir ya da <a href="mailto:kvkk@tolami.app">kvkk@tolami.app</a> adresine yazabilirsin.
Talepler en geç 30 gün içinde yanıtlanır. Ayrıntılar için <a href="/kvkk.html">KVKK Aydınlatma
Metni</a>’ne bakabilirsin.</p>

<h2>İletişim</h2>
<p>Sorun ve önerilerin için: <a href="mailto:destek@tolami.app">destek@tolami.app</a></p>
</body>
</html>
)html";

// Built the same way as the privacy page: it uses the same version label and its closing paragraph
// links back to that page, so renaming either page's path means editing both bodies.
constexpr const char kKvkk[] = TOLAMI_PAGE_HEAD("KVKK Aydınlatma Metni") R"html(<h1>KVKK Aydınlatma Metni</h1>
<p>6698 sayılı Kişisel Verilerin Korunması Kanunu’nun (KVKK) 10. maddesi uyarınca, kişisel verilerinin
işlenmesine ilişkin seni bilgilendiririz. Metin sürümü: kvkk-v1.</p>

<h2>Veri sorumlusu</h2>
<p>Tolami. İletişim: <a href="mailto:kvkk@tolami.app">kvkk@tolami.app</a></p>

<h2>İşlenen kişisel veriler</h2>
<p>Kimlik ve iletişim (görünen ad, e-posta), profil (hakkında metni, ilgi alanları, şehir, ilçe,
fotoğraflar), paylaşmayı seçersen konum, kullanım verileri (beğeniler, eşleşmeler, mesajlar,
paylaşımlar, etkinlik katılımları), görüşme kayıtları (zaman ve durum), işlem güvenliği verileri
(oturumlar, engellemeler, bildirimler) ve destek talepleri.</p>

<h2>İşleme amaçları</h2>
<p>Üyelik sözleşmesinin kurulması ve yürütülmesi, eşleştirme ve iletişim hizmetlerinin sunulması,
hizmet ve hesap güvenliğinin sağlanması, kötüye kullanımın önlenmesi ve bildirimlerin incelenmesi,
taleplerinin yanıtlanması ve yasal yükümlülüklerin yerine getirilmesi.</p>

<h2>Toplama yöntemi ve hukuki sebepler</h2>
<p>Verilerin, uygulamaya girdiğin bilgilerle ve uygulamayı kullanırken elektronik ortamda toplanır.
Hukuki sebepler KVKK’nın 5. maddesinde sayılan; bir sözleşmenin kurulması veya ifası, veri sorumlusunun
hukuki yükümlülüğü ve temel hak ve özgürlüklerine zarar vermemek kaydıyla meşru menfaatidir. Konumun
yalnızca senin tercihinle işlenir; haritada yaklaşık olarak gösterilir ve bu tercihi her an kapatabilirsin.</p>

<h2>Aktarım</h2>
<p>Kişisel verilerin satılmaz ve reklam amacıyla aktarılmaz. Yalnızca hizmetin sunulması için gereken
ölçüde (örneğin Google ile girişte kimlik doğrulaması) ve kanunen yetkili kurum ve kuruluşlara yasal
zorunluluk hâlinde aktarılabilir.</p>

<h2>Hakların</h2>
<p>KVKK’nın 11. maddesi uyarınca; verilerinin işlenip işlenmediğini öğrenme, işlenmişse bilgi isteme,
işlenme amacını ve amaca uygun kullanılıp kullanılmadığını öğrenme, aktarıldığı üçüncü kişileri bilme,
eksik veya yanlış işlenmişse düzeltilmesini, kanuni şartlar oluştuğunda silinmesini veya yok edilmesini
ve bu işlemlerin aktarılan kişilere bildirilmesini isteme, otomatik sistemlerle analiz sonucu aleyhine
bir sonuç çıkmasına itiraz etme ve kanuna aykırı işleme nedeniyle zarara uğrarsan zararın giderilmesini
talep etme haklarına sahipsin.</p>

<h2>Başvuru</h2>
<p>Başvurularını <a href="mailto:kvkk@tolami.app">kvkk@tolami.app</a> adresine ya da uygulamadaki
destek ekranından iletebilirsin. Başvurun en geç 30 gün içinde ücretsiz olarak sonuçlandırılır.
Hesabını dilediğin an uygulamadan silebilirsin. Ayrıca <a href="/gizlilik.html">Gizlilik
Politikası</a>’nı da okuyabilirsin.</p>
</body>
</html>
)html";

#undef TOLAMI_PAGE_HEAD

} // namespace

// Returns the address of an array with static storage duration, so the pointer is never null,
// needs no freeing and stays valid for the whole program run.
const char *privacyPageHtml()
{
    return kPrivacy;
}

// Like privacyPageHtml, this hands out a pointer to a constant array that lives as long as the
// program, so callers may keep it without copying.
const char *kvkkPageHtml()
{
    return kKvkk;
}

} // namespace tolami
