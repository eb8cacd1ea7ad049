/*
 * Exercises the endpoints under /v1/ai end to end: smart replies, conversation summaries,
 * icebreakers, match notes and bio coaching. Each test starts a fresh TestServer, creates members,
 * edits profiles, matches pairs and sends messages through the helpers below. It then checks for
 * fragments of the returned Turkish text, and checks the full text only where the wording is
 * fixed. The last two tests cover access and input rules. Callers outside a conversation, blocked
 * callers and unknown or unverified members get 404 responses that look identical. Bad fields give
 * specific 400 messages, and calls without a token give 401.
 */
#include "test_support.h"

#include <algorithm>
#include <set>

using namespace tolami;
using namespace tolami::test;

namespace {

// EXPECT_ records a failure without stopping the test, and the empty id lets the caller carry on.
std::string send(Member &m, const std::string &conv, const std::string &body)
{
    const Resp r = m.api->post("/v1/messages/conversations/" + conv + "/messages", {{"body", body}});
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.status == 201 ? r.data()["id"].get<std::string>() : std::string();
}

// ASSERT_ in a void helper returns only from the helper; the calling test keeps running after a
// failed profile update.
void setProfile(Member &m, const json &fields)
{
    const Resp r = m.api->patch("/v1/profile/me", fields);
    ASSERT_EQ(r.status, 200) << r.raw;
}

// Returns an empty list on any non-200 response, so callers fail their own checks instead of
// throwing from at() on a missing key.
std::vector<std::string> texts(const Resp &r, const char *key)
{
    EXPECT_EQ(r.status, 200) << r.raw;
    if (r.status != 200) return {};
    return r.data().at(key).get<std::vector<std::string>>();
}

bool anyContains(const std::vector<std::string> &list, const std::string &part)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string &s) { return s.find(part) != std::string::npos; });
}

// A line after the heading.
std::string lineStartingWith(const std::string &text, const std::string &start)
{
    // Skips the heading line. If the text has no newline, npos + 1 wraps to 0 and the search
    // starts at the beginning. When pos reaches the size the line is empty, and pos then moves
    // past the size, which ends the loop.
    std::size_t pos = text.find('\n') + 1;
    while (pos <= text.size()) {
        const auto end = std::min(text.find('\n', pos), text.size());
        const std::string line = text.substr(pos, end - pos);
        if (line.starts_with(start)) return line;
        pos = end + 1;
    }
    return {};
}

TEST(Ai, SmartRepliesFitTheKindOfTheLastMessage)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada Yıldız");
    Member b = makeMember(server, "b@example.com", "Bora Kaya");
    const std::string conv = matchPair(a, b);
    const json body{{"conversationId", conv}};

    struct Row {
        const char *message;
        const char *expected; // part of one suggestion
    };
    const Row rows[] = {
        {"Merhaba Ada!", "Merhaba Bora! Nasılsın?"},
        // Needs Turkish lower-casing: NASILSIN → nasılsın, İYİ MİSİN → iyi misin.
        {"NASILSIN, İYİ MİSİN", "İyiyim, teşekkürler!"},
        {"Yarın akşam kahve içelim mi?", "benim için uygun"},
        {"Bir ara kahveye ne dersin?", "Kahve harika fikir"},
        {"Olur, anlaştık.", "Harika, anlaştık!"},
        {"Çok teşekkürler!", "Rica ederim!"},
        {"Kusura bakma, geç yazdım.", "Hiç sorun değil"},
        {"İyi geceler, görüşürüz", "Görüşürüz, kendine iyi bak!"},
        {"Hafta sonu Ankara'ya gidecek misin", "Evet, kesinlikle!"},
        {"En sevdiğin kitap hangisi?", "Güzel soru!"},
        {"Fotoğrafların muhteşem", "çok naziksin"},
        {"Bugün işte uzun bir toplantı vardı.", "biraz daha anlatır mısın"},
    };
    // Each reply set goes into the set, so a set size equal to the row count shows that every kind
    // of message got a different set.
    std::set<std::vector<std::string>> distinct;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        send(b, conv, row.message);
        // Bora sends each message and Ada asks, so the suggestions always answer the other
        // member's latest message.
        const auto suggestions = texts(a.api->post("/v1/ai/smart-replies", body), "suggestions");
        EXPECT_GE(suggestions.size(), 3u);
        EXPECT_TRUE(anyContains(suggestions, row.expected)) << json(suggestions).dump();
        distinct.insert(suggestions);
    }
    EXPECT_EQ(distinct.size(), std::size(rows));
}

TEST(Ai, SmartRepliesOpenAnEmptyChatAndFollowUpOnOnesOwnMessage)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    // The two spellings differ only in case, yet the expected opener quotes the interest as a
    // shared one, in Bora's spelling.
    setProfile(a, {{"interests", {"Kitap", "Satranç"}}});
    setProfile(b, {{"interests", {"Yoga", "satranç"}}});
    const std::string conv = matchPair(a, b);
    const json body{{"conversationId", conv}};

    auto s = texts(a.api->post("/v1/ai/smart-replies", body), "suggestions");
    EXPECT_TRUE(anyContains(s, "Merhaba Bora! Eşleştiğimize sevindim.")) << json(s).dump();
    EXPECT_TRUE(anyContains(s, "İkimiz de “satranç” seviyoruz")) << json(s).dump();

    // Once the last message is Ada's own, the greeting is gone and a follow-up starting "Bu arada"
    // is expected instead.
    send(a, conv, "Merhaba Bora!");
    s = texts(a.api->post("/v1/ai/smart-replies", body), "suggestions");
    EXPECT_FALSE(anyContains(s, "Eşleştiğimize")) << json(s).dump();
    EXPECT_TRUE(anyContains(s, "Bu arada")) << json(s).dump();
    // The other side replies to the greeting.
    s = texts(b.api->post("/v1/ai/smart-replies", body), "suggestions");
    // For Bora the last message is Ada's greeting, so a greeting reply by first name is expected.
    EXPECT_TRUE(anyContains(s, "Merhaba Ada! Nasılsın?")) << json(s).dump();
}

TEST(Ai, SummaryNamesWhoSaidWhatOverTheRecentMessages)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada Yıldız");
    Member b = makeMember(server, "b@example.com", "Bora Kaya");
    setProfile(b, {{"interests", {"Caz"}}});
    const std::string conv = matchPair(a, b);
    const json body{{"conversationId", conv}};

    Resp r = a.api->post("/v1/ai/summarize", body);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.data()["summary"], "Bu sohbette henüz mesaj yok.");

    // 1 + 30 + 3 = 34 messages in all. A 30-message summary leaves out the first four, including
    // this one, so "tekne" must not appear.
    send(a, conv, "Eski bir konu: tekne turu");
    for (int i = 0; i < 30; ++i)
        send(i % 2 ? a : b, conv, "ara mesaj " + std::to_string(i));
    send(b, conv, "Selam Ada! Nasılsın?");
    send(a, conv, "İyiyim. Cumartesi kahve içelim mi?");
    send(b, conv, "Olur, caz kulübünün yanında buluşalım.");

    r = b.api->post("/v1/ai/summarize", body);
    ASSERT_EQ(r.status, 200) << r.raw;
    const std::string summary = r.data()["summary"];
    // Bora asked, and the heading names Bora first.
    EXPECT_TRUE(summary.starts_with("Bora Kaya ile Ada Yıldız arasındaki son 30 mesaj:")) << summary;
    EXPECT_EQ(summary.find("tekne"), std::string::npos) << summary;
    const std::string ada = lineStartingWith(summary, "Ada Yıldız ");
    const std::string bora = lineStartingWith(summary, "Bora Kaya ");
    EXPECT_NE(ada.find("kahve içmeyi önerdi"), std::string::npos) << summary;
    EXPECT_NE(bora.find("selam verdi"), std::string::npos) << summary;
    EXPECT_NE(bora.find("hâl hatır sordu"), std::string::npos) << summary;
    EXPECT_NE(bora.find("kabul etti"), std::string::npos) << summary;
    // The greeting came only from Bora, so Ada's line must not credit Ada with one.
    EXPECT_EQ(ada.find("selam verdi"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Konuşulan konular: caz ve kahve."), std::string::npos) << summary;
    EXPECT_NE(summary.find("Son mesajı Bora Kaya yazdı: “Olur, caz kulübünün yanında buluşalım.”"),
              std::string::npos)
        << summary;
}

TEST(Ai, IcebreakersUseTheOtherMembersInterestsAndCity)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora Kaya");
    // Cem gets an empty fourth argument and no profile update, so there is no bio, interest or
    // city to build on.
    Member c = makeMember(server, "c@example.com", "Cem", "");
    setProfile(a, {{"interests", {"Kitap", "Kahve"}}});
    setProfile(b, {{"interests", {"Yoga", "kahve"}}, {"city", "İzmir"}});

    auto openers = texts(a.api->post("/v1/ai/icebreakers", {{"userId", b.id}}), "openers");
    ASSERT_GE(openers.size(), 3u);
    // Only the first word of "Bora Kaya" is used in the greeting.
    EXPECT_TRUE(openers.front().starts_with("Merhaba Bora! ")) << openers.front();
    EXPECT_TRUE(anyContains(openers, "İkimiz de “kahve” seviyoruz")) << json(openers).dump();
    EXPECT_TRUE(anyContains(openers, "“Yoga”")) << json(openers).dump();
    EXPECT_TRUE(anyContains(openers, "İzmir’de en sevdiğin yer")) << json(openers).dump();
    // Ada's own interest that Bora doesn't share must not appear; only shared interests and Bora's
    // interests do.
    EXPECT_FALSE(anyContains(openers, "Kitap")) << json(openers).dump();

    // Nothing to go on: still three friendly openers, none pretending to know an interest.
    openers = texts(a.api->post("/v1/ai/icebreakers", {{"userId", c.id}}), "openers");
    ASSERT_GE(openers.size(), 3u);
    EXPECT_TRUE(openers.front().starts_with("Merhaba Cem! ")) << openers.front();
    // With no interest to quote, no opener may contain the opening curly quote.
    EXPECT_FALSE(anyContains(openers, "“")) << json(openers).dump();
}

TEST(Ai, MatchNoteNamesWhatTheTwoShare)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Member c = makeMember(server, "c@example.com", "Cem");
    Member d = makeMember(server, "d@example.com", "Dila", "");
    // City and interests differ from Bora's only in letter case, including Turkish dotted
    // capitals, and the note still counts them as shared.
    setProfile(a,
               {{"interests", {"Kitap", "Kahve", "Sinema"}}, {"city", "İstanbul"}, {"district", "Kadıköy"}});
    setProfile(b,
               {{"interests", {"SİNEMA", "Yoga", "kahve"}}, {"city", "istanbul"}, {"district", "Kadıköy"}});
    setProfile(c, {{"interests", {"Dalış"}}});
    setProfile(d, {{"city", "Sinop"}});
    const Resp ev =
        a.api->post("/v1/events", {{"title", "Moda Kitap Kulübü"}, {"startsAt", "2031-05-01T18:00:00Z"}});
    ASSERT_EQ(ev.status, 201) << ev.raw;
    // Only Bora explicitly joins; the note below still lists the event as shared, so creating it
    // counts as taking part for Ada.
    ASSERT_EQ(b.api->post("/v1/events/" + ev.data()["id"].get<std::string>() + "/join").status, 200);

    Resp r = a.api->post("/v1/ai/match-note", {{"userId", b.id}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // Checked word for word. The shared interests and the city appear in Bora's spelling.
    EXPECT_EQ(r.data()["note"], "Ortak ilgi alanlarınız: SİNEMA ve kahve. İkiniz de Kadıköy’de (istanbul) "
                                "yaşıyorsunuz. Birlikte katıldığınız etkinlik: “Moda Kitap Kulübü”.");

    r = a.api->post("/v1/ai/match-note", {{"userId", c.id}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const std::string note = r.data()["note"];
    // With nothing shared, the note names Cem's own interest and leaves out the "Ortak" sentence.
    EXPECT_NE(note.find("Cem “Dalış” ile ilgileniyor"), std::string::npos) << note;
    EXPECT_EQ(note.find("Ortak"), std::string::npos) << note;

    r = a.api->post("/v1/ai/match-note", {{"userId", d.id}});
    // Dila has only a city, and the note falls back to it.
    EXPECT_NE(r.data()["note"].get<std::string>().find("Dila Sinop’ta yaşıyor"), std::string::npos) << r.raw;
}

TEST(Ai, BioCoachBuildsOnTheBioInterestsAndCity)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    setProfile(a, {{"interests", {"Kitap", "Satranç"}}, {"city", "Ankara"}});

    // Only the first line of the suggestion is compared.
    const auto firstLine = [](const Resp &r) {
        EXPECT_EQ(r.status, 200) << r.raw;
        const std::string s = r.data()["suggestion"];
        return s.substr(0, s.find('\n'));
    };
    // The expected result trims the outer spaces, capitalises the first letter, folds the newline
    // into one space, and adds a full stop. It then appends the city and only Satranç, not Kitap.
    std::string bio =
        firstLine(a.api->post("/v1/ai/bio-coach", {{"bio", "  ilk kez buradayım,\n kitap kurduyum  "}}));
    EXPECT_TRUE(
        bio.starts_with("İlk kez buradayım, kitap kurduyum. Ankara’da yaşıyorum. Ayrıca Satranç ile de "
                        "ilgileniyorum."))
        << bio;
    // The coached bio must be at least 20 code points.
    EXPECT_GE(*utf8Length(bio), 20u);

    // An empty text coaches the stored bio.
    bio = firstLine(a.api->post("/v1/ai/bio-coach", {{"bio", ""}}));
    // kBio is the stored bio that an empty request falls back to.
    EXPECT_TRUE(bio.starts_with(kBio)) << bio;

    // Nothing at all to start from still gives a usable bio.
    Member b = makeMember(server, "b@example.com", "Bora", "");
    // A space-only bio with no stored bio still yields a greeting by name.
    bio = firstLine(b.api->post("/v1/ai/bio-coach", {{"bio", " "}}));
    EXPECT_TRUE(bio.starts_with("Merhaba, ben Bora.")) << bio;
    EXPECT_GE(*utf8Length(bio), 20u);

    // A full-length bio stays within what the profile accepts.
    bio = firstLine(a.api->post("/v1/ai/bio-coach", {{"bio", std::string(498, 'a') + " ş"}}));
    // The input is 498 'a', a space and 'ş': 500 code points in 501 bytes. The limit counts code
    // points, so the coached result must stay within 500 and be accepted by the profile update.
    EXPECT_LE(*utf8Length(bio), 500u);
    EXPECT_EQ(a.api->patch("/v1/profile/me", {{"bio", bio}}).status, 200);
}

TEST(Ai, OnlyMembersOfTheConversationOrVisibleMembersGetAnswers)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    Member b = makeMember(server, "b@example.com", "Bora");
    Member outsider = makeMember(server, "x@example.com", "Xeno");
    Member blocker = makeMember(server, "y@example.com", "Yağmur");
    const std::string conv = matchPair(a, b);
    send(a, conv, "gizli plan: kahve içelim mi?");
    // The blocker blocks Ada, and the checks below expect 404 in both directions.
    ASSERT_EQ(blocker.api->post("/v1/safety/blocks", {{"userId", a.id}}).status, 201);

    for (const char *path : {"/v1/ai/smart-replies", "/v1/ai/summarize"}) {
        SCOPED_TRACE(path);
        // A real conversation the outsider isn't in and an id that doesn't exist must give the
        // same 404 and message, and the private message text must not leak.
        for (const std::string &id : {conv, std::string("cnv_yok")}) {
            const Resp r = outsider.api->post(path, {{"conversationId", id}});
            EXPECT_EQ(r.status, 404);
            EXPECT_EQ(r.message(), "Sohbet bulunamadı.");
            EXPECT_EQ(r.raw.find("gizli"), std::string::npos);
        }
        EXPECT_EQ(b.api->post(path, {{"conversationId", conv}}).status, 200);
    }
    for (const char *path : {"/v1/ai/icebreakers", "/v1/ai/match-note"}) {
        SCOPED_TRACE(path);
        // Blocked either way, unknown and unverified members look the same.
        EXPECT_EQ(a.api->post(path, {{"userId", blocker.id}}).status, 404);
        // Blocked, unknown and unverified members all return the same 404.
        EXPECT_EQ(blocker.api->post(path, {{"userId", a.id}}).status, 404);
        const Resp r = a.api->post(path, {{"userId", "usr_yok"}});
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.message(), "Üye bulunamadı.");
        // Asking about oneself is 400, not 404.
        EXPECT_EQ(a.api->post(path, {{"userId", a.id}}).status, 400);
        // No match is needed: the outsider may ask about Bora.
        EXPECT_EQ(outsider.api->post(path, {{"userId", b.id}}).status, 200);
    }
    // Registration alone leaves the account unverified. Its id is read straight from the database
    // because the response isn't used.
    ASSERT_EQ(a.api->post("/v1/auth/register", registerBody("u@example.com", "Ulaş")).status, 201);
    std::string unverified;
    {
        Tx tx(server.app().db);
        auto s = tx->q("SELECT id FROM users WHERE email = 'u@example.com'");
        ASSERT_TRUE(s.step());
        unverified = s.text(0);
    }
    // Unverified members are hidden like unknown ones.
    EXPECT_EQ(a.api->post("/v1/ai/match-note", {{"userId", unverified}}).status, 404);
}

TEST(Ai, BadInputAndMissingTokenAreRefused)
{
    TestServer server;
    Member a = makeMember(server, "a@example.com", "Ada");
    struct Case {
        const char *path;
        json body;
        const char *message;
    };
    // Covers a missing field, a whitespace-only field, a non-string, null, an array, and a bio one
    // code point over 500.
    const Case cases[] = {
        {"/v1/ai/smart-replies", json::object(), "\"conversationId\" alanı gerekli."},
        {"/v1/ai/summarize", {{"conversationId", "  "}}, "\"conversationId\" alanı gerekli."},
        {"/v1/ai/summarize", {{"conversationId", 7}}, "\"conversationId\" alanı metin olmalı."},
        {"/v1/ai/icebreakers", {{"userId", nullptr}}, "\"userId\" alanı gerekli."},
        {"/v1/ai/match-note", {{"userId", {"x"}}}, "\"userId\" alanı metin olmalı."},
        {"/v1/ai/bio-coach", json::object(), "\"bio\" alanı gerekli."},
        {"/v1/ai/bio-coach", {{"bio", 42}}, "\"bio\" alanı metin olmalı."},
        {"/v1/ai/bio-coach",
         {{"bio", std::string(501, 'x')}},
         "Hakkında yazısı en fazla 500 karakter olabilir."},
    };
    for (const auto &c : cases) {
        const Resp r = a.api->post(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.path << ' ' << c.body.dump();
        EXPECT_EQ(r.message(), c.message) << c.path;
    }
    // A JSON array body is refused with 400 like any other bad input.
    EXPECT_EQ(a.api->postRaw("/v1/ai/bio-coach", "[1]").status, 400);

    Api anonymous(server);
    // The body fills every route's field, so a 401 can come only from the missing token and not
    // from validation.
    for (const char *path : {"/v1/ai/smart-replies", "/v1/ai/summarize", "/v1/ai/icebreakers",
                             "/v1/ai/match-note", "/v1/ai/bio-coach"})
        EXPECT_EQ(anonymous.post(path, {{"conversationId", "c"}, {"userId", a.id}, {"bio", "x"}}).status, 401)
            << path;
}

} // namespace
