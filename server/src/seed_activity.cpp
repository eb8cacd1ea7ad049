// The busier half of the demo community: groups with posts and pictures, events in
// several cities, the demo account's support tickets and one block with a report.
#include "events.h"
#include "images.h"
#include "media.h"
#include "seed.h"

namespace tolami {

namespace {

// Millis values are milliseconds, so these constants turn the table offsets below into the same
// unit as `now`.
constexpr Millis kMinute = 60 * 1000, kHour = 60 * kMinute, kDay = 24 * kHour;

struct DemoPost {
    int author; // index into the seeded members; -1 is demo2
    // Age of the post, subtracted from `now` for created_at; 25 * kMinute makes a post 25 minutes
    // old.
    Millis ago;
    const char *body;
    // When true, the post gets a generated landscape image stored through storeGenerated.
    bool picture;
};

struct DemoCommunity {
    const char *name, *description;
    // Index into the seeded members, resolved the same way as a post's author.
    int owner;
    std::vector<int> members;
    // Adds the demo account to the community's members as well.
    bool demoJoined;
    // Listed newest first (growing `ago`); the insert loop walks them in reverse.
    std::vector<DemoPost> posts;
};

// Every index here and in kEvents goes through member(), whose at() throws on an index past the
// end. The highest used in this file is 42, so `members` needs at least 43 entries.
const DemoCommunity kCommunities[] = {
    {"Kitap Kulübü",
     "Her ay bir kitap okuyup buluşmalarda tartışıyoruz.",
     0,
     {0, 13, 27, 36, 9},
     true,
     {{0, 25 * kMinute, "Bu ayın kitabı Kürk Mantolu Madonna. Cumartesi Moda'da buluşuyoruz, gelen?", false},
      {13, 5 * kHour, "Porsuk kıyısında okuma saati. Eskişehir'den katılmak isteyenler yazsın.", true},
      {-1, 26 * kHour, "Sabahattin Ali'nin öykülerinden hangisini en çok sevdiniz? Benimki Ses.", false},
      {27, 3 * kDay, "Çocuk kitapları rafımı düzenledim; değiş tokuş yapmak isteyen olursa haber versin.",
       true}}},
    {"Doğa Yürüyüşçüleri",
     "Hafta sonu rotaları, kamp önerileri ve doğa fotoğrafları.",
     10,
     {10, 15, 30, 40, 35},
     true,
     {{40, 2 * kHour,
       "Belgrad Ormanı'nda 12 km'lik halka rotayı pazar sabahı yürüyoruz. Su almayı unutmayın.", true},
      {15, 20 * kHour, "Uzungöl'den bu sabahın manzarası. Yayla yolu açıldı, hava serin.", true},
      {30, 4 * kDay, "Köprülü Kanyon'da rafting sezonu başladı; grup indirimi için bana yazabilirsiniz.",
       false}}},
    {"İstanbul Kahve Durakları",
     "Şehrin iyi kahvecilerini birlikte keşfediyoruz.",
     20,
     {20, 11, 26, 38, 39, 0},
     true,
     {{38, 50 * kMinute,
       "Ataşehir'de yeni açılan yerin filtre kahvesi gerçekten iyi. Tatlıları da ev yapımı.", false},
      {26, 7 * kHour, "Karaköy'de sabah ışığında bir fincan. Fotoğrafı çekerken kahve soğudu tabii.", true},
      {39, 2 * kDay, "Maltepe sahilinde koşudan sonra uğranacak bir kahveci önerisi olan var mı?", false}}},
    {"Fotoğraf Tutkunları",
     "Çektiğin kareleri paylaş, yorum al, birlikte çekime çık.",
     8,
     {8, 26, 19, 41, 11},
     false,
     {{8, 3 * kHour, "İzmir körfezinde gün batımı. Uzun pozlama denedim, eleştirilere açığım.", true},
      {19, 30 * kHour, "Erciyes eteklerinden bir kare. Sabah altıda yola çıkmaya değdi.", true},
      {41, 5 * kDay, "Beylikdüzü'nde bu hafta sonu sokak fotoğrafı yürüyüşü yapıyoruz, herkes davetli.",
       false}}},
    {"Müzik ve Konserler",
     "Konser duyuruları, plak önerileri ve jam geceleri.",
     3,
     {3, 14, 23, 42, 20},
     false,
     {{42, 90 * kMinute, "Cuma akşamı Kadıköy'de caz jam var. Enstrümanını getiren sahneye çıkabiliyor.",
       false},
      {14, 2 * kDay, "Dükkâna 70'lerden Anadolu rock plakları geldi. Meraklısı uğrasın.", true},
      {23, 6 * kDay, "Salsa dersleri yeniden başladı; eşli gelmek zorunda değilsiniz.", false}}},
};

struct DemoEvent {
    const char *title, *city;
    // Days after the day of `now`; the start time comes from demoEveningAfter.
    int days;
    // The first attendee also becomes the event's creator, so the list must not be empty.
    std::vector<int> attendees;
};

const DemoEvent kEvents[] = {
    {"Ankara Kalesi'nde gün batımı", "Ankara", 4, {5, 6, 24, 25}},
    {"Kordon'da bisiklet turu", "İzmir", 6, {7, 8, 26, 28}},
    {"Porsuk kıyısında piknik", "Eskişehir", 8, {13, 14, 32, 33}},
    {"Konyaaltı sahil voleybolu", "Antalya", 10, {11, 12, 30, 31}},
    {"Uludağ'da kamp hafta sonu", "Bursa", 13, {10, 29}},
    {"Uzungöl yayla gezisi", "Trabzon", 17, {15, 34}},
    {"Beylikdüzü sokak fotoğrafı yürüyüşü", "İstanbul", 3, {41, 26, 38}},
};

// Colour pairs passed as the first two arguments of landscapePng, taken in turn by the running
// picture count.
constexpr Rgb kSkies[][2] = {
    {{110, 170, 220}, {60, 120, 70}}, {{240, 160, 110}, {120, 70, 60}}, {{150, 200, 230}, {70, 110, 140}},
    {{250, 200, 140}, {90, 60, 90}},  {{170, 210, 190}, {50, 100, 60}},
};

} // namespace

// Integer division drops the time of day, then 16 hours are added. With now = 2.5 days and days =
// 4: (2 + 4) * kDay + 16 * kHour, day 6 at 16:00.
Millis demoEveningAfter(Millis now, int days) { return (now / kDay + days) * kDay + 16 * kHour; }

void seedDemoActivity(App &app, Db &db, const std::vector<std::string> &members, const std::string &demo,
                      const std::string &demo2, Millis now)
{
    // A negative index means demo2; any other index is looked up with bounds checking.
    const auto member = [&](int i) { return i < 0 ? demo2 : members.at(static_cast<std::size_t>(i)); };
    // Counts pictures across all communities, so each image gets its own colours and a different
    // third argument. The first uses kSkies[0] and 11, the second kSkies[1] and 18, and the sixth
    // wraps back to kSkies[0] with 46.
    int picture = 0;
    for (std::size_t c = 0; c < std::size(kCommunities); ++c) {
        const DemoCommunity &dc = kCommunities[c];
        const std::string id = newId("com_");
        // Oldest first in the list, the order the client shows its chips in.
        const Millis created = now - (30 - static_cast<Millis>(c)) * kDay;
        db.q("INSERT INTO communities(id, name, description, visibility, owner_id, created_at) VALUES "
             "(?,?,?,'PUBLIC',?,?)",
             id, dc.name, dc.description, member(dc.owner), created)
            .run();
        // One person can appear more than once here, for example an owner who is also listed in
        // members or a repeated author. The OR IGNORE below skips a row the table rejects instead
        // of failing the seed.
        std::vector<std::string> joined;
        for (int m : dc.members)
            joined.push_back(member(m));
        if (dc.demoJoined) joined.push_back(demo);
        // Post authors join as well, even when they are absent from `members`, such as demo2 in
        // the first community.
        for (const auto &p : dc.posts)
            joined.push_back(member(p.author));
        for (const auto &u : joined)
            db.q("INSERT OR IGNORE INTO community_members(community_id, user_id, joined_at) VALUES (?,?,?)",
                 id, u, created)
                .run();
        // Oldest first, so that equal times still list newest first by sequence.
        for (auto p = dc.posts.rbegin(); p != dc.posts.rend(); ++p) {
            // Stays empty for posts without a picture, so image_url gets no value.
            std::optional<std::string> image;
            if (p->picture) {
                const auto &sky = kSkies[static_cast<std::size_t>(picture) % std::size(kSkies)];
                image = storeGenerated(app, landscapePng(sky[0], sky[1], 11 + picture * 7, 640, 360), "png");
                ++picture;
            }
            db.q("INSERT INTO posts(id, community_id, author_id, body, image_url, created_at) VALUES "
                 "(?,?,?,?,?,?)",
                 newId("pst_"), id, member(p->author), p->body, image, now - p->ago)
                .run();
        }
    }

    for (const auto &e : kEvents) {
        const std::string id = newId("evt_");
        // value() throws if the city has no known centre, which stops the rest of the seeding.
        const auto centre = cityCentre(e.city).value();
        // Every event is recorded as created two days before `now`, whatever its start day.
        db.q("INSERT INTO events(id, title, city, starts_at, latitude, longitude, creator_id, created_at) "
             "VALUES "
             "(?,?,?,?,?,?,?,?)",
             id, e.title, e.city, demoEveningAfter(now, e.days), centre.first, centre.second,
             member(e.attendees.front()), now - 2 * kDay)
            .run();
        for (int a : e.attendees)
            db.q("INSERT INTO event_attendees(event_id, user_id) VALUES (?,?)", id, member(a)).run();
    }

    // One ticket of each state the support screen shows.
    struct Ticket {
        const char *subject, *body, *status, *reply;
        Millis ago;
    };
    // A ticket with a null reply stays OPEN with no answered_at. A reply marks it answered six
    // hours after creation: the first ticket, created 3 days ago, was answered 66 hours ago.
    const Ticket tickets[] = {
        {"Bildirimler gelmiyor", "Yeni mesaj geldiğinde masaüstü bildirimi görünmüyor, ayarlarım açık.",
         "ANSWERED",
         "Merhaba, bildirimlerin uygulama ayarlarından ve sistem ayarlarından açık olması gerekiyor. İkisini "
         "de "
         "kontrol edip yeniden dener misin? Sorun sürerse buradan yazabilirsin.",
         3 * kDay},
        {"Verilerimin kopyası", "Hesabımda saklanan bilgilerin bir kopyasını almak istiyorum.", "OPEN",
         nullptr, 5 * kHour},
    };
    for (const auto &t : tickets)
        db.q("INSERT INTO support_tickets(id, user_id, subject, body, status, reply, created_at, "
             "answered_at) "
             "VALUES (?,?,?,?,?,?,?,?)",
             newId("tkt_"), demo, t.subject, t.body, t.status,
             t.reply ? std::optional<std::string>(t.reply) : std::nullopt, now - t.ago,
             t.reply ? std::optional<Millis>(now - t.ago + 6 * kHour) : std::nullopt)
            .run();

    // A member the demo account neither matched nor was liked by: blocking hides nothing the demo needs.
    const std::string blocked = member(37);
    // The block and the report share the same time and target, one day before `now`.
    db.q("INSERT INTO blocks(blocker_id, blocked_id, created_at) VALUES (?,?,?)", demo, blocked, now - kDay)
        .run();
    db.q("INSERT INTO reports(id, reporter_id, reported_id, reason, status, created_at) VALUES "
         "(?,?,?,'OTHER','OPEN',?)",
         newId("rpt_"), demo, blocked, now - kDay)
        .run();
    // Someone near the demo account keeps their position off the map.
    db.q("UPDATE users SET show_map_location = 0 WHERE id = ?", member(22)).run();
}

} // namespace tolami
