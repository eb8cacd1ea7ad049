// The demo community: members across Turkish cities with pictures, positions,
// likes, matches and conversations with some history.
#include "seed.h"

#include "auth.h"
#include "events.h"
#include "images.h"
#include "media.h"
#include "members.h"

#include <random>

namespace tolami {

namespace {

// A city, a district and a coordinate. Person::place indexes into this table.
struct Place {
    const char *city, *district;
    double lat, lon;
};

// Each member's coordinates are jittered away from their entry here in Seeder::member.
const Place kPlaces[] = {
    {"İstanbul", "Kadıköy", 40.9903, 29.0290},     {"İstanbul", "Beşiktaş", 41.0430, 29.0070},
    {"İstanbul", "Üsküdar", 41.0260, 29.0150},     {"İstanbul", "Şişli", 41.0600, 28.9870},
    {"İstanbul", "Bakırköy", 40.9800, 28.8720},    {"Ankara", "Çankaya", 39.9030, 32.8600},
    {"Ankara", "Keçiören", 39.9800, 32.8640},      {"İzmir", "Konak", 38.4190, 27.1290},
    {"İzmir", "Karşıyaka", 38.4590, 27.1150},      {"İzmir", "Bornova", 38.4670, 27.2200},
    {"Bursa", "Nilüfer", 40.2130, 28.9860},        {"Antalya", "Muratpaşa", 36.8870, 30.7040},
    {"Antalya", "Konyaaltı", 36.8690, 30.6350},    {"Eskişehir", "Tepebaşı", 39.7850, 30.5000},
    {"Eskişehir", "Odunpazarı", 39.7630, 30.5250}, {"Trabzon", "Ortahisar", 41.0030, 39.7170},
    {"Gaziantep", "Şahinbey", 37.0590, 37.3800},   {"Konya", "Selçuklu", 37.9350, 32.4980},
    {"Mersin", "Yenişehir", 36.7900, 34.6000},     {"Kayseri", "Melikgazi", 38.7250, 35.4870},
    // Around the demo account's district, at growing distances, for the map.
    {"İstanbul", "Ataşehir", 40.9923, 29.1244},    {"İstanbul", "Maltepe", 40.9350, 29.1300},
    {"İstanbul", "Sarıyer", 41.1670, 29.0500},     {"İstanbul", "Beylikdüzü", 41.0010, 28.6420},
    {"Kocaeli", "Gebze", 40.8028, 29.4307},        {"Kocaeli", "İzmit", 40.7654, 29.9408},
};

// One seeded member. place indexes kPlaces, and interests are stored as a JSON array.
struct Person {
    const char *name;
    int place;
    const char *bio;
    std::initializer_list<const char *> interests;
};

// Order matters: ids[i] is the member built from kPeople[i], and seedDemo picks matches, chats,
// likes and event attendees by those indexes, so reordering changes who is paired with whom.
const Person kPeople[] = {
    {"Ayşe Yılmaz",
     0,
     "Moda sahilinde gün batımı yürüyüşleri ve iyi bir kitap, bana huzur veriyor.",
     {"Kitap", "Yürüyüş", "Fotoğraf", "Kahve"}},
    {"Mehmet Kaya",
     1,
     "Haftasonları bisikletle Boğaz kıyısında tur atıyorum, sen de gel.",
     {"Bisiklet", "Doğa", "Müzik"}},
    {"Zeynep Demir",
     2,
     "Seramik atölyesinde çamura şekil veriyorum; sergi gezmeye her zaman varım.",
     {"Seramik", "Sergi", "Sinema"}},
    {"Emre Şahin",
     3,
     "Yazılımcıyım, akşamları saz çalıyorum. Türkü sohbetlerine bayılırım.",
     {"Saz", "Türkü", "Teknoloji"}},
    {"Elif Çelik",
     4,
     "Deniz kenarında koşmak ve yeni tarifler denemek en sevdiğim iki şey.",
     {"Koşu", "Yemek", "Deniz"}},
    {"Burak Öztürk",
     5,
     "Tiyatro seyircisiyim, kulis sohbetlerini ve uzun yürüyüşleri seviyorum.",
     {"Tiyatro", "Yürüyüş", "Tarih"}},
    {"Selin Arslan",
     6,
     "Bahçemde domates yetiştiriyorum; doğa ve hayvanlarla iç içe bir hayat.",
     {"Bahçe", "Hayvanlar", "Doğa"}},
    {"Can Doğan",
     7,
     "Kordon'da akşam yürüyüşü, yanında bir çay. Basit şeylerden mutlu olurum.",
     {"Yürüyüş", "Çay", "Caz"}},
    {"Deniz Aydın",
     8,
     "Yelken kulübündeyim, rüzgârı kovalamayı ve fotoğraf çekmeyi seviyorum.",
     {"Yelken", "Fotoğraf", "Deniz"}},
    {"Ece Koç",
     9,
     "Üniversitede öğretim görevlisiyim; felsefe, satranç ve kamp ateşi.",
     {"Felsefe", "Satranç", "Kamp"}},
    {"Kerem Kurt", 10, "Uludağ'da kayak, yazın kamp. Dağ havası olmadan yapamam.", {"Kayak", "Kamp", "Doğa"}},
    {"Merve Özdemir",
     11,
     "Kaleiçi sokaklarında kaybolmayı ve yeni kahveciler keşfetmeyi seviyorum.",
     {"Kahve", "Tarih", "Fotoğraf"}},
    {"Oğuz Yıldız",
     12,
     "Dalış eğitmeniyim. Deniz altındaki sessizlik bana iyi geliyor.",
     {"Dalış", "Deniz", "Yoga"}},
    {"Gizem Aksoy",
     13,
     "Porsuk kenarında kitap okumak ve öğrencilerle atölye yapmak işim gücüm.",
     {"Kitap", "Resim", "Sinema"}},
    {"Tolga Erdem",
     14,
     "Eski plak koleksiyonum var, Odunpazarı'nda küçük bir dükkânım.",
     {"Plak", "Müzik", "Tarih"}},
    {"Hande Polat",
     15,
     "Karadeniz yaylalarında yürüyüş ve kemençe sesi benim için her şey.",
     {"Yayla", "Yürüyüş", "Kemençe"}},
    {"Serkan Güneş",
     16,
     "Baklavayı ustasından öğrendim; mutfakta ve sohbette iddialıyım.",
     {"Yemek", "Sohbet", "Futbol"}},
    {"Büşra Tekin",
     17,
     "Mevlana'nın şehrinde ney dersleri alıyorum, tasavvuf müziğini seviyorum.",
     {"Ney", "Müzik", "Kitap"}},
    {"Kaan Acar",
     18,
     "Mersin'de limon bahçeleri arasında büyüdüm, şimdi mimarım.",
     {"Mimari", "Bisiklet", "Deniz"}},
    {"Sena Kılıç",
     19,
     "Erciyes'e tırmanmak bu yılki hedefim. Sen de katılmak ister misin?",
     {"Dağcılık", "Kayak", "Fotoğraf"}},
    {"Cem Özkan",
     0,
     "Caz kulüplerinde gece, Kadıköy çarşısında sabah. Şehir hayatını seviyorum.",
     {"Caz", "Kahve", "Sinema"}},
    {"İrem Bulut",
     1,
     "Pilates eğitmeniyim; sağlıklı yemek ve sakin sabahlar benim tarzım.",
     {"Pilates", "Yoga", "Yemek"}},
    {"Umut Keskin",
     2,
     "Kuzguncuk'ta eski evleri çiziyorum, bir gün kendi kitabımı yapacağım.",
     {"Çizim", "Mimari", "Tarih"}},
    {"Ceren Yavuz",
     3,
     "Dans stüdyosunda salsa dersleri veriyorum, hayat ritimle güzel.",
     {"Dans", "Müzik", "Seyahat"}},
    {"Barış Çetin",
     5,
     "Gönüllü itfaiyeciyim, boş zamanlarımda gitar çalarım.",
     {"Gitar", "Gönüllülük", "Kamp"}},
    {"Nazlı Şen",
     6,
     "Veterinerim; sokak hayvanları için gönüllü çalışıyorum.",
     {"Hayvanlar", "Gönüllülük", "Doğa"}},
    {"Onur Aslan",
     7,
     "Fotoğraf makinem hep yanımda, İzmir'in sokaklarını belgeliyorum.",
     {"Fotoğraf", "Seyahat", "Kahve"}},
    {"Pınar Kaplan",
     8,
     "Çocuk kitapları yazıyorum, hayal gücü en sevdiğim oyun alanı.",
     {"Kitap", "Yazı", "Resim"}},
    {"Mert Uçar",
     9,
     "Voleybol oynuyorum, hafta sonları takım maçlarını kaçırmam.",
     {"Voleybol", "Spor", "Müzik"}},
    {"Damla Turan",
     10,
     "Nilüfer'de küçük bir çiçekçim var; doğa ve renkler hayatımın merkezi.",
     {"Çiçek", "Bahçe", "Resim"}},
    {"Efe Karaca", 11, "Rafting rehberiyim, Köprülü Kanyon benim ofisim.", {"Rafting", "Doğa", "Kamp"}},
    {"Yasemin Güler",
     12,
     "Otelcilik okudum, dünyayı gezmek ve dil öğrenmek tutkum.",
     {"Seyahat", "Dil", "Yemek"}},
    {"Alper Sarı",
     13,
     "Astronomi meraklısıyım, teleskopla gökyüzünü izlemeye davetlisin.",
     {"Astronomi", "Bilim", "Kamp"}},
    {"Ebru Ateş", 14, "Ebru sanatıyla uğraşıyorum, adım gibi renkli bir hayat.", {"Ebru", "Sergi", "Çay"}},
    {"Hakan Yücel",
     15,
     "Balıkçı teknesinde büyüdüm, şimdi deniz biyoloğuyum.",
     {"Deniz", "Bilim", "Yürüyüş"}},
    {"Gamze Bozkurt",
     16,
     "Antep mutfağını dünyaya tanıtmak istiyorum; yemek blogum var.",
     {"Yemek", "Yazı", "Fotoğraf"}},
    {"Tuna Kara",
     17,
     "Okçuluk yapıyorum, sabır ve odak hayatımın her alanında işime yarıyor.",
     {"Okçuluk", "Tarih", "Kitap"}},
    {"Sinem Avcı",
     18,
     "Yoga eğitmeniyim, sahilde gün doğumu seansları düzenliyorum.",
     {"Yoga", "Deniz", "Meditasyon"}},
    {"Levent Aksu",
     20,
     "Finans sektöründe çalışıyorum; akşamları tenis ve iyi bir film.",
     {"Tenis", "Sinema", "Kahve"}},
    {"Aslı Yurt",
     21,
     "Sahil parkında koşu, ardından uzun bir kahvaltı: pazar sabahlarımın rutini.",
     {"Koşu", "Kahvaltı", "Kitap"}},
    {"Berk Tan",
     22,
     "Belgrad Ormanı'nda yürüyüş rotaları çiziyorum, katılmak isteyen var mı?",
     {"Yürüyüş", "Doğa", "Fotoğraf"}},
    {"Ezgi Ay",
     23,
     "Grafik tasarımcıyım; sergiler, illüstrasyon ve kedimle geçen akşamlar.",
     {"Tasarım", "Sergi", "Kediler"}},
    {"Caner Işık",
     24,
     "Mühendisim, hafta sonları İstanbul'a kaçıp konser kovalıyorum.",
     {"Konser", "Teknoloji", "Bisiklet"}},
    {"Melis Er", 25, "Körfez kıyısında yaşıyorum; kano, yoga ve ev yapımı reçeller.", {"Kano", "Yoga", "Yemek"}},
};

// Colour pairs. The avatar is drawn with pal[0] then pal[1]; the landscape pictures use the pair
// swapped.
constexpr Rgb kPalette[][2] = {
    {{122, 31, 61}, {200, 155, 60}},  {{30, 80, 140}, {90, 170, 200}},  {{40, 110, 70}, {150, 190, 110}},
    {{90, 50, 130}, {220, 120, 150}}, {{160, 70, 40}, {240, 190, 110}}, {{30, 60, 80}, {120, 140, 200}},
};

// Takes the start of each space-separated word, maps the listed Turkish capitals to their ASCII
// letters, keeps only A–Z and returns at most two letters. For example, "Çok Şey" gives "CS" and
// "Demo Kullanıcı" gives "DK".
std::string initialsOf(const std::string &name) {
    // Turkish capitals drawn with their base letters.
    static const std::pair<const char *, char> kMap[] = {{"Ç", 'C'}, {"Ş", 'S'}, {"İ", 'I'},
                                                         {"Ö", 'O'}, {"Ü", 'U'}, {"Ğ", 'G'}};
    std::string out;
    bool start = true;
    // Steps one byte at a time. The continuation bytes of a multi-byte letter are never spaces, so
    // they pass by while start is false.
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == ' ') {
            start = true;
            ++i;
            continue;
        }
        if (start) {
            char letter = name[i];
            for (const auto &[from, to] : kMap)
                if (name.compare(i, std::char_traits<char>::length(from), from) == 0) letter = to;
            if (letter >= 'A' && letter <= 'Z') out.push_back(letter);
            start = false;
        }
        ++i;
    }
    // Caps the result at two, so a three-word name keeps only its first two initials.
    return out.substr(0, 2);
}

// Bundles the app, the open transaction's database, one random generator shared by every draw, and
// a single `now` that all seeded times are offset from.
struct Seeder {
    App &app;
    Db &db;
    std::mt19937 rng{20250307};
    Millis now;

    // Creates a verified member through createMember, then fills the profile with one UPDATE.
    // Coordinates get up to ±0.025 degrees of jitter, last_seen_at falls within the past three
    // hours, and created_at lands 5 to 64 days back. Then `photos` generated pictures are added.
    std::string member(const std::string &email, const std::string &name, const Place &place,
                       const std::string &bio, const std::vector<std::string> &interests,
                       std::optional<std::string> passwordHash, std::optional<std::string> invitedBy,
                       int photos) {
        NewMember m;
        m.email = email;
        m.passwordHash = std::move(passwordHash);
        m.displayName = name;
        m.invitedBy = std::move(invitedBy);
        m.verified = true;
        m.consentVersion = "kvkk-v1";
        const std::string id = createMember(app, db, m);
        std::uniform_real_distribution<double> jitter(-0.025, 0.025);
        // Every choice here draws from the shared rng, so each draw depends on all the draws made
        // before it.
        const auto &pal = kPalette[rng() % std::size(kPalette)];
        const std::string avatar = storeGenerated(app, avatarPng(initialsOf(name), pal[0], pal[1]), "png");
        db.q("UPDATE users SET bio = ?, interests = ?, country = 'Türkiye', city = ?, district = ?, latitude "
             "= ?, "
             "longitude = ?, avatar_url = ?, last_seen_at = ?, created_at = ? WHERE id = ?",
             bio, json(interests).dump(), place.city, place.district, place.lat + jitter(rng),
             place.lon + jitter(rng), avatar, now - static_cast<Millis>(rng() % (3 * 3600 * 1000)),
             now - 86400000LL * static_cast<Millis>(5 + rng() % 60), id)
            .run();
        // Photo created_at is now + p, so each member's photos get distinct times that rise in
        // creation order.
        for (int p = 0; p < photos; ++p) {
            const auto &colours = kPalette[rng() % std::size(kPalette)];
            const std::string url = storeGenerated(
                app, landscapePng(colours[1], colours[0], static_cast<int>(rng() % 97)), "png");
            db.q("INSERT INTO photos(id, user_id, url, created_at) VALUES (?,?,?,?)", newId("pho_"), id, url,
                 now + p)
                .run();
        }
        return id;
    }

    // Inserts one LIKE swipe only. No match is made here, so a like toward a demo account waits
    // for a like back.
    void like(const std::string &from, const std::string &to, Millis at) {
        db.q("INSERT INTO swipes(swiper_id, target_id, decision, created_at) VALUES (?,?, 'LIKE', ?)", from,
             to, at)
            .run();
    }

    // Adds two likes one second apart, then the match row and a direct conversation. The smaller
    // id is stored first and the key is "min|max", so (a, b) and (b, a) write the same values: ids
    // x and y give the key "x|y". Both members join at at + 1000.
    std::string match(const std::string &a, const std::string &b, Millis at) {
        like(a, b, at);
        like(b, a, at + 1000);
        db.q("INSERT INTO matches(id, user_a, user_b, swipe_seq, created_at) VALUES (?,?,?,NULL,?)",
             newId("mat_"), std::min(a, b), std::max(a, b), at + 1000)
            .run();
        const std::string conv = newId("cnv_");
        db.q("INSERT INTO conversations(id, title, direct_key, created_at, last_activity_at) VALUES "
             "(?,NULL,?,?,?)",
             conv, std::min(a, b) + "|" + std::max(a, b), at + 1000, at + 1000)
            .run();
        for (const auto &m : {a, b})
            db.q("INSERT INTO conversation_members(conversation_id, user_id, joined_at) VALUES (?,?,?)", conv,
                 m, at + 1000)
                .run();
        return conv;
    }

    // Lines alternate between the two, starting with `first`; the reader has read all but `unread` of them.
    void chat(const std::string &conv, const std::string &first, const std::string &second,
              const std::vector<const char *> &lines, Millis start, const std::string &reader, int unread) {
        // The first message comes 1 to 45 minutes after `start` and each later one 1 to 45 minutes
        // after the one before, so created_at rises strictly within a chat.
        Millis at = start;
        std::int64_t lastReadSeq = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            at += 60000 * (1 + static_cast<Millis>(rng() % 45));
            db.q("INSERT INTO messages(id, conversation_id, sender_id, body, created_at) VALUES (?,?,?,?,?)",
                 newId("msg_"), conv, i % 2 == 0 ? first : second, lines[i], at)
                .run();
            // lastReadSeq ends at the seq of the last message before the final `unread` ones. With
            // 4 lines and unread 1, the third is marked read. If unread is at least the line
            // count, the mark stays 0 and every message is unread.
            if (static_cast<int>(i) < static_cast<int>(lines.size()) - unread) lastReadSeq = db.lastRowId();
        }
        // last_activity_at is set to the newest message time, so seeded chats sort in the
        // conversation list the same way live ones do.
        db.q("UPDATE conversations SET last_activity_at = ? WHERE id = ?", at, conv).run();
        db.q("UPDATE conversation_members SET last_read_seq = ? WHERE conversation_id = ? AND user_id = ?",
             lastReadSeq, conv, reader)
            .run();
        // Every member except the reader has read everything.
        db.q("UPDATE conversation_members SET last_read_seq = (SELECT max(seq) FROM messages WHERE "
             "conversation_id = ?) "
             "WHERE conversation_id = ? AND user_id <> ?",
             conv, conv, reader)
            .run();
    }
};

} // namespace

// Returns false without writing when any user exists, so seeding only fills an empty database.
// Returns true after one full commit.
bool seedDemo(App &app) {
    {
        // This short transaction ends at the closing brace, before the slow hash below.
        Tx tx(app.db);
        auto s = tx->q("SELECT count(*) FROM users");
        s.step();
        if (s.i64(0) > 0) return false;
    }
    // Hashing is slow on purpose; do it before taking the database lock.
    const std::string demoHash = hashPasswordFor(app, app.cfg.demoPassword);

    // Everything from here on runs in one transaction, committed at the end.
    Tx tx(app.db);
    Seeder sd{app, tx.db(), {}, app.clock.now()};
    // One day in milliseconds.
    const Millis day = 86400000;
    std::vector<std::string> ids;
    // ids[i] is the id of kPeople[i]. Email numbers start at 1.
    for (std::size_t i = 0; i < std::size(kPeople); ++i) {
        const Person &p = kPeople[i];
        std::vector<std::string> interests(p.interests.begin(), p.interests.end());
        // Seeded members sign in only through the two demo accounts; they have no password.
        std::optional<std::string> invitedBy;
        // Every fifth member (i = 4, 9, 14, …) is marked as invited by ids[i / 2], e.g. i = 4
        // gives ids[2] and i = 9 gives ids[4].
        if (i % 5 == 4 && !ids.empty()) invitedBy = ids[i / 2];
        // 1 + i % 3 gives the members 1, 2 and 3 pictures in rotation.
        ids.push_back(sd.member("uye" + std::to_string(i + 1) + "@demo.tolami.app", p.name, kPlaces[p.place],
                                p.bio, interests, std::nullopt, invitedBy, 1 + static_cast<int>(i % 3)));
    }
    // Both demo accounts reuse the single hash computed above, and the second account is invited
    // by the first.
    const std::string demo = sd.member("demo@tolami.app", "Demo Kullanıcı", kPlaces[0],
                                       "Tolami'yi deniyorum; kitap, yürüyüş ve iyi sohbetler benim için.",
                                       {"Kitap", "Yürüyüş", "Kahve", "Sinema"}, demoHash, std::nullopt, 2);
    const std::string demo2 = sd.member("demo2@tolami.app", "Deniz Demo", kPlaces[2],
                                        "İkinci deneme hesabı; müzik, deniz ve fotoğraf meraklısı.",
                                        {"Müzik", "Deniz", "Fotoğraf"}, demoHash, demo, 1);

    const Millis now = sd.now;
    // Each match returns its direct conversation id, which conv carries into the chat call that
    // follows. That call names the first speaker, the reading demo account and how many final
    // lines stay unread.
    std::string conv = sd.match(demo, demo2, now - 3 * day);
    sd.chat(conv, demo2, demo,
            {"Selam! İkinci hesaptan yazıyorum.", "Selam, mesajın geldi.", "Aramayı da deneyelim mi?",
             "Olur, akşam müsaitim."},
            now - 3 * day, demo, 1);
    conv = sd.match(demo, ids[0], now - 6 * day);
    sd.chat(conv, ids[0], demo,
            {"Merhaba! Profilinde kitap gördüm, en son ne okudun?",
             "Merhaba Ayşe! Sabahattin Ali'nin öykülerini bitirdim.",
             "Ne güzel, ben de Kürk Mantolu Madonna'yı yeniden okuyorum.",
             "O kitap her okuyuşta başka geliyor.", "Kesinlikle. Moda'da bir kitapçı var, bilir misin?",
             "Bilmiyorum, hafta sonu gidelim mi?", "Cumartesi öğleden sonra olur mu?",
             "Olur, saat üç gibi buluşalım."},
            now - 6 * day, demo, 2);
    conv = sd.match(demo, ids[3], now - 5 * day);
    sd.chat(conv, demo, ids[3],
            {"Selam Emre, saz çaldığını gördüm!", "Selam! Evet, on yıldır çalıyorum.",
             "Hangi türküleri seversin?", "Neşet Ertaş benim için bambaşka.", "Bir gün dinlemek isterim.",
             "Cuma akşamı küçük bir dinleti var, gel."},
            now - 5 * day, demo, 0);
    conv = sd.match(demo, ids[7], now - 2 * day);
    sd.chat(
        conv, ids[7], demo,
        {"Kordon'da yürüyüş yapalım mı bir gün?", "İzmir'e gelince haber veririm!", "Anlaştık, çay benden."},
        now - 2 * day, demo, 1);
    // This match gets no messages, so its conversation shows no last message.
    sd.match(demo, ids[11], now - day);
    conv = sd.match(demo, ids[20], now - 4 * day);
    sd.chat(conv, demo, ids[20],
            {"Caz kulübü önerin var mı?", "Kadıköy'de perşembe akşamları çok iyi bir jam var.",
             "Harika, bu hafta deneyeceğim."},
            now - 4 * day, demo, 0);
    // Members who already like the demo accounts: liking them back makes a match at once.
    for (int i : {1, 4, 8, 21, 26, 30})
        sd.like(ids[static_cast<std::size_t>(i)], demo, now - static_cast<Millis>(i) * 3600000);
    // Likes toward the second demo account, also spaced by the member index in hours.
    for (int i : {2, 5, 22})
        sd.like(ids[static_cast<std::size_t>(i)], demo2, now - static_cast<Millis>(i) * 3600000);
    // A few matches among the others.
    for (auto [a, b] : {std::pair{9, 13}, std::pair{10, 29}, std::pair{12, 37}, std::pair{15, 34}}) {
        // Matches among seeded members are dated a week back, each with a two-line chat that both
        // sides have read.
        conv = sd.match(ids[static_cast<std::size_t>(a)], ids[static_cast<std::size_t>(b)], now - 7 * day);
        sd.chat(conv, ids[static_cast<std::size_t>(a)], ids[static_cast<std::size_t>(b)],
                {"Merhaba, tanıştığımıza sevindim!", "Ben de! Nasıl gidiyor?"}, now - 7 * day,
                ids[static_cast<std::size_t>(b)], 0);
    }
    // Events with attendees, so that discover shows what members share; evenings of the coming days.
    const std::pair<const char *, std::vector<int>> events[] = {
        {"Moda sahil yürüyüşü", {0, 2, 20, 21, 22}},
        {"Kadıköy caz gecesi", {3, 20, 23}},
        {"Kitap kulübü: Sabahattin Ali", {0, 13, 27, 36}},
    };
    // value() throws std::bad_optional_access if cityCentre knows no such city, which ends the
    // seed before commit.
    const auto istanbul = cityCentre("İstanbul").value();
    // The first event starts at demoEveningAfter(now, 2), and each later one three days after the
    // one before.
    Millis startsAt = demoEveningAfter(now, 2);
    for (const auto &[title, members] : events) {
        const std::string id = newId("evt_");
        tx->q("INSERT INTO events(id, title, city, starts_at, latitude, longitude, created_at) VALUES "
              "(?,?,'İstanbul',?,?,?,?)",
              id, title, startsAt, istanbul.first, istanbul.second, now - day)
            .run();
        startsAt += 3 * day;
        // Each event's listed member indexes attend, and the demo account is always added below.
        for (int m : members)
            tx->q("INSERT INTO event_attendees(event_id, user_id) VALUES (?,?)", id,
                  ids[static_cast<std::size_t>(m)])
                .run();
        tx->q("INSERT INTO event_attendees(event_id, user_id) VALUES (?,?)", id, demo).run();
    }
    // Runs in the same transaction, so the extra activity is committed or lost together with
    // everything else.
    seedDemoActivity(app, tx.db(), ids, demo, demo2, now);
    tx.commit();
    return true;
}

} // namespace tolami
