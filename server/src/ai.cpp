// The AI helpers: reply suggestions, conversation summaries, openers, match notes and
// bio coaching. No model runs here; every answer is composed in Turkish from the stored
// conversation and profiles by fixed rules, so the same data always gives the same text.
#include "app.h"
#include "conversations.h"
#include "http.h"
#include "members.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace tolami {

namespace {

// How many of the most recent messages the summary route reads.
constexpr std::size_t kSummaryWindow = 30;
// Bio limit in code points: the bio-coach route passes it to checkedText for the submitted text,
// and coachBio adds nothing past it.
constexpr std::size_t kMaxBio = 500;
// openersFor cuts its list to this many lines.
constexpr std::size_t kMaxOpeners = 4;

// ---- Turkish text -------------------------------------------------------------------

// One code point at i; a malformed byte comes back alone so that nothing is dropped.
char32_t nextCodePoint(std::string_view s, std::size_t &i)
{
    // The lead byte sets the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // and anything else (a stray continuation byte or 0xF8 and up) is 0. For example, 0xC5 gives
    // 0xC5 >> 5 == 6, so 2 bytes.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // A bad lead byte, or a sequence running past the end, yields the byte itself and advances by
    // one, so every caller's loop still makes progress.
    if (n == 0 || i + n > s.size()) {
        ++i;
        return b0;
    }
    // Keeps only the payload bits of the lead byte for its length.
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // A byte that is not 10xxxxxx stops decoding; only the lead is consumed, so the next loop
        // reads that byte again as a new lead.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        // Worked: bytes C5 9F give (0x05 << 6) | 0x1F = 0x15F, which is ş.
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n;
    return cp;
}

void appendUtf8(std::string &out, char32_t cp)
{
    // Encodes by range with 1 to 4 bytes; the code point is written exactly as given.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Turkish casing: I ↔ ı and İ ↔ i; the other Latin letters pair as usual.
char32_t lowerCp(char32_t c)
{
    if (c == U'I') return U'ı';
    if (c == U'İ') return U'i';
    if (c >= U'A' && c <= U'Z') return c + 32;
    // Latin-1 capitals À to Þ, skipping the multiplication sign, which covers Ç, Ö and Ü.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    // Latin Extended-A keeps capitals and small letters in adjacent pairs, and the parity of the
    // capital changes between blocks: even in 0x100–0x137 (Ğ 0x11E gives ğ 0x11F), odd in
    // 0x139–0x148, even in 0x14A–0x177 (Ş 0x15E gives ş 0x15F), and odd in 0x179–0x17E.
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    return c;
}

char32_t upperCp(char32_t c)
{
    // As in lowerCp, the Turkish pair comes first; otherwise ı (0x131, odd) would become İ through
    // the pair rule below.
    if (c == U'i') return U'İ';
    if (c == U'ı') return U'I';
    if (c >= U'a' && c <= U'z') return c - 32;
    // Latin-1 small letters à to þ, skipping the division sign; ß (0xDF) is outside the range and
    // stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c >= 0x101 && c <= 0x137 && c % 2 == 1) return c - 1;
    if (c >= 0x13A && c <= 0x148 && c % 2 == 0) return c - 1;
    if (c >= 0x14B && c <= 0x177 && c % 2 == 1) return c - 1;
    if (c >= 0x17A && c <= 0x17E && c % 2 == 0) return c - 1;
    return c;
}

std::string lowerTr(std::string_view s)
{
    // Maps one code point to one code point, so no letter grows into two.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        appendUtf8(out, lowerCp(nextCodePoint(s, i)));
    return out;
}

std::string capitalizeTr(std::string_view s)
{
    // Only the first code point is re-cased and the remaining bytes are copied unchanged: "izmir"
    // gives "İzmir".
    if (s.empty()) return {};
    std::size_t i = 0;
    std::string out;
    appendUtf8(out, upperCp(nextCodePoint(s, i)));
    out.append(s.substr(i));
    return out;
}

bool isWordCp(char32_t c)
{
    // ASCII letters and digits plus the Latin-1 and Latin Extended-A/B letters (0xC0–0x24F) other
    // than × and ÷. Every other code point, including spaces, apostrophes and punctuation,
    // separates words.
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Lower-cased words; apostrophes split a suffix off its name ("İzmir'e" → "izmir", "e").
std::vector<std::string> wordsOf(std::string_view text)
{
    // Lower-cases first, so the lower-case patterns used by hasPhrase compare directly against
    // these words.
    const std::string lowered = lowerTr(text);
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < lowered.size();) {
        const char32_t c = nextCodePoint(lowered, i);
        if (isWordCp(c)) {
            appendUtf8(cur, c);
        } else if (!cur.empty()) {
            out.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// A phrase is words separated by spaces; a word ending in '*' matches any word it begins
// (Turkish adds its suffixes to the stem: "buluş*" finds "buluşalım" and "buluşsak").
bool hasPhrase(const std::vector<std::string> &words, std::string_view phrase)
{
    std::vector<std::string_view> parts;
    // The loop runs while start <= size, so an empty phrase yields one empty part, and "ne zaman"
    // yields "ne" and "zaman".
    for (std::size_t start = 0; start <= phrase.size();) {
        const auto end = std::min(phrase.find(' ', start), phrase.size());
        parts.push_back(phrase.substr(start, end - start));
        start = end + 1;
    }
    // A trailing '*' turns a part into a prefix test, and a bare "*" matches any word; every other
    // part must equal the whole word.
    const auto matches = [](const std::string &word, std::string_view pattern) {
        if (!pattern.empty() && pattern.back() == '*')
            return std::string_view(word).starts_with(pattern.substr(0, pattern.size() - 1));
        return word == pattern;
    };
    // Tries each start position for a run of consecutive words. With fewer words than parts the
    // loop never runs and the result is false.
    for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < parts.size() && all; ++k)
            all = matches(words[i + k], parts[k]);
        if (all) return true;
    }
    return false;
}

bool hasAny(const std::vector<std::string> &words, std::initializer_list<std::string_view> phrases)
{
    // True as soon as any one phrase matches, and false for an empty list.
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view p) { return hasPhrase(words, p); });
}

// Whether `text` mentions `name` (a city, an interest) as words, ignoring case.
bool mentions(const std::vector<std::string> &textWords, const std::string &name)
{
    // Every word of the name becomes a prefix pattern, so "İzmir" becomes "izmir*" and also
    // matches "izmirde". A name with no word characters never matches.
    const auto nameWords = wordsOf(name);
    if (nameWords.empty()) return false;
    std::string phrase;
    for (const auto &w : nameWords)
        phrase += (phrase.empty() ? "" : " ") + w + "*";
    return hasPhrase(textWords, phrase);
}

// Both sides are trimmed and then lower-cased by the Turkish rule, so "  ISPARTA" equals
// "ısparta".
bool sameText(const std::string &a, const std::string &b) { return lowerTr(trim(a)) == lowerTr(trim(b)); }

// "a", "a ve b", "a, b ve c"
std::string joinTr(const std::vector<std::string> &items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last pair is joined with " ve " and earlier ones with ", ". An empty list gives "".
        if (i > 0) out += i + 1 == items.size() ? " ve " : ", ";
        out += items[i];
    }
    return out;
}

std::vector<std::string> quoted(const std::vector<std::string> &items)
{
    // Wraps each item in typographic double quotes.
    std::vector<std::string> out;
    for (const auto &i : items)
        out.push_back("“" + i + "”");
    return out;
}

// At most `maxChars` code points, cut with an ellipsis.
std::string clip(const std::string &text, std::size_t maxChars)
{
    // Counts code points, not bytes. Text of at most maxChars code points comes back unchanged;
    // otherwise the first maxChars code points are trimmed and "…" is appended.
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < maxChars) {
        nextCodePoint(text, i);
        ++count;
    }
    if (i >= text.size()) return text;
    return trim(text.substr(0, i)) + "…";
}

std::size_t charCount(const std::string &text)
{
    // Counts code points, and each malformed byte counts as one.
    std::size_t i = 0, count = 0;
    while (i < text.size()) {
        nextCodePoint(text, i);
        ++count;
    }
    return count;
}

// Runs of white space, line breaks included, become one space.
std::string collapseSpaces(const std::string &text)
{
    std::string out;
    bool space = false;
    // Only ASCII white space is collapsed. Leading and trailing runs are dropped because a space
    // is written only before a following character and never into an empty result: "  a \n b  "
    // gives "a b".
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += ch;
    }
    return out;
}

// The locative case of a place name with its apostrophe, by vowel harmony and
// consonant assimilation: "İzmir’de", "Ankara’da", "Muş’ta", "Sinop’ta".
std::string locative(const std::string &name)
{
    // Harmony follows the last vowel in the name: e, i, ö, ü and î make it front, while a, ı, o,
    // u, â and û make it back. Non-word characters are skipped, so a trailing punctuation mark
    // does not count. Sinop ends in back o and hard p, giving "Sinop’ta"; İzmir ends in front i
    // and soft r, giving "İzmir’de". A name with no vowel gets 'a'.
    const std::string lowered = lowerTr(name);
    bool front = false;
    char32_t last = 0;
    for (std::size_t i = 0; i < lowered.size();) {
        const char32_t c = nextCodePoint(lowered, i);
        if (!isWordCp(c)) continue;
        last = c;
        if (c == U'a' || c == U'ı' || c == U'o' || c == U'u' || c == U'â' || c == U'û') front = false;
        if (c == U'e' || c == U'i' || c == U'ö' || c == U'ü' || c == U'î') front = true;
    }
    // The voiceless consonants that turn the suffix's d into t. When the name has no word
    // character, last stays 0, which is not in this set.
    static constexpr std::u32string_view kHard = U"fstkçşhp";
    const bool hard = kHard.find(last) != std::u32string_view::npos;
    // The apostrophe here is U+2019, not the ASCII one.
    return name + "’" + (hard ? "t" : "d") + (front ? "e" : "a");
}

std::string firstName(const std::string &displayName)
{
    // The part before the first ASCII space after trimming; a blank name gives "".
    const std::string t = trim(displayName);
    const auto sp = t.find(' ');
    return sp == std::string::npos ? t : t.substr(0, sp);
}

// ---- What a message is about ---------------------------------------------------------

enum class Kind {
    // kindsOf tests the kinds in this declaration order, so its result always follows it.
    // repliesTo relies on that order when it takes the first kind as the strongest.
    Agreement,
    Plan,
    Wellbeing,
    Thanks,
    Apology,
    Farewell,
    Greeting,
    QuestionYesNo,
    QuestionOpen,
    Compliment,
    Statement,
};

struct Activity {
    // A hasPhrase pattern. Two stems share a name where the stem changes form: "yemek*" and
    // "yemeğ*".
    std::string_view stem;
    const char *name;     // as it is shown
    const char *proposal; // "… önerdi"
};

// Things people propose to do together.
constexpr std::array kActivities{
    Activity{"kahvaltı*", "kahvaltı", "kahvaltı yapmayı"},
    Activity{"kahve*", "kahve", "kahve içmeyi"},
    Activity{"çay*", "çay", "çay içmeyi"},
    Activity{"yemek*", "yemek", "yemeğe çıkmayı"},
    Activity{"yemeğ*", "yemek", "yemeğe çıkmayı"},
    Activity{"sinema*", "sinema", "sinemaya gitmeyi"},
    Activity{"film*", "film", "film izlemeyi"},
    Activity{"konser*", "konser", "konsere gitmeyi"},
    Activity{"dinleti*", "dinleti", "dinletiye gitmeyi"},
    Activity{"tiyatro*", "tiyatro", "tiyatroya gitmeyi"},
    Activity{"müze*", "müze", "müze gezmeyi"},
    Activity{"sergi*", "sergi", "sergi gezmeyi"},
    Activity{"yürüyüş*", "yürüyüş", "yürüyüş yapmayı"},
    Activity{"piknik*", "piknik", "piknik yapmayı"},
    Activity{"bisiklet*", "bisiklet", "bisiklet sürmeyi"},
    Activity{"arama*", "arama", "aramayı"},
    Activity{"kitapçı*", "kitapçı", "kitapçıya gitmeyi"},
};

// Each entry is compared with a whole word, so a particle is counted only when written apart from
// the verb, as in "gelir misin".
constexpr std::array<std::string_view, 28> kQuestionParticles{
    "mi",    "mı",    "mu",      "mü",      "misin",   "mısın",   "musun", "müsün", "miyiz", "mıyız",
    "muyuz", "müyüz", "misiniz", "mısınız", "musunuz", "müsünüz", "midir", "mıdır", "mudur", "müdür",
    "miydi", "mıydı", "muydu",   "müydü",   "mıyım",   "miyim",   "muyum", "müyüm"};

bool isYesNoQuestion(const std::vector<std::string> &w)
{
    return std::any_of(w.begin(), w.end(), [](const std::string &x) {
        return std::find(kQuestionParticles.begin(), kQuestionParticles.end(), x) != kQuestionParticles.end();
    });
}

bool isOpenQuestion(const std::vector<std::string> &w)
{
    return hasAny(w, {"neden",     "niye",    "niçin",   "nasıl",    "nere*",  "kim",      "kimle",
                      "kiminle",   "kimin",   "hangi*",  "kaç",      "kaçta",  "ne zaman", "ne yap*",
                      "ne düşün*", "ne oku*", "ne izl*", "ne dinl*", "ne var", "ne tür*",  "ne gibi"});
}

// The first entry in table order wins, not the first one in the text: a message naming both "film"
// and "kahve" gives kahve.
const Activity *activityIn(const std::vector<std::string> &w)
{
    for (const auto &a : kActivities)
        if (hasPhrase(w, a.stem)) return &a;
    return nullptr;
}

bool mentionsTime(const std::vector<std::string> &w)
{
    // "pazar" is matched only in three exact forms, while the other days match any word they
    // begin.
    return hasAny(w,
                  {"bugün", "yarın*", "akşam*", "sabah*", "öğle*", "hafta sonu*", "haftasonu*", "pazartesi*",
                   "salı*", "çarşamba*", "perşembe*", "cuma*", "pazar", "pazara", "pazarı", "saat*"});
}

// Every kind the message shows, strongest first; a message can greet and ask at once.
std::vector<Kind> kindsOf(const std::string &text)
{
    const auto w = wordsOf(text);
    // A '?' anywhere in the raw text, or a question particle, makes the message a question.
    const bool asks = text.find('?') != std::string::npos || isYesNoQuestion(w);
    std::vector<Kind> out;
    static constexpr std::array kAgreeWords{"olur",       "tamam", "tamamdır", "anlaştık", "süper", "harika",
                                            "kesinlikle", "tabii", "tabi",     "elbette",  "evet",  "peki"};
    // Agreement needs an agreement word as the very first word of a message that does not ask:
    // "Tamam, yarın görüşürüz" is Agreement and then Farewell.
    if (!asks && !w.empty() &&
        std::find(kAgreeWords.begin(), kAgreeWords.end(), w.front()) != kAgreeWords.end())
        out.push_back(Kind::Agreement);
    // A proposal verb is enough on its own. Without one, a question that names an activity or
    // "müsait" also counts: "Kahve?" is a Plan.
    const bool proposes =
        hasAny(w, {"buluş*",     "görüşelim", "görüşsek*",   "görüşebilir*",  "gidelim",  "gitsek*",
                   "gidebilir*", "yapalım",   "yapsak*",     "içelim",        "içsek*",   "çıkalım",
                   "çıksak*",    "deneyelim", "ister misin", "ister misiniz", "plan*",    "davet*",
                   "gel",        "gelsene",   "gelir misin", "gelmek ister*", "ne dersin"}) ||
        (asks && (activityIn(w) != nullptr || hasPhrase(w, "müsait*")));
    if (proposes) out.push_back(Kind::Plan);
    if (hasAny(w, {"nasılsın*", "naber", "nbr", "ne haber", "nasıl gidiyor", "nasıl geçti", "nasıl geçiyor",
                   "iyi misin", "keyifler nasıl", "nasılsınız"}))
        out.push_back(Kind::Wellbeing);
    if (hasAny(w, {"teşekkür*", "sağ ol*", "sağol*", "eyvallah", "tşk*", "mersi"}))
        out.push_back(Kind::Thanks);
    if (hasAny(w, {"özür*", "kusura bakma*", "pardon", "affedersin*"})) out.push_back(Kind::Apology);
    if (hasAny(w,
               {"görüşürüz", "hoşça kal*", "iyi geceler", "kendine iyi bak*", "bay bay", "görüşmek üzere"}))
        out.push_back(Kind::Farewell);
    if (hasAny(w, {"merhaba*", "selam*", "günaydın", "iyi akşamlar", "iyi günler", "mrb", "slm", "hey"}))
        out.push_back(Kind::Greeting);
    // A proposal or a "how are you" already is the question.
    const bool answered = proposes || std::find(out.begin(), out.end(), Kind::Wellbeing) != out.end();
    // Inside a question, a particle means yes/no and otherwise it is open: "Ne zaman gelirsin?" is
    // QuestionOpen. Without '?' or a particle, question words alone still make it QuestionOpen.
    if (!answered && asks)
        out.push_back(isYesNoQuestion(w) ? Kind::QuestionYesNo : Kind::QuestionOpen);
    else if (!answered && isOpenQuestion(w))
        out.push_back(Kind::QuestionOpen);
    // "Harika, …" opening an answer agrees rather than flatters.
    const bool agreed = !out.empty() && out.front() == Kind::Agreement;
    // "harika*" can still flatter when it does not lead an agreeing answer.
    if (!agreed && hasAny(w, {"harika*", "çok güzel", "muhteşem*", "tebrik*", "bayıldım", "naziksin",
                              "tatlısın", "çok hoş", "güzelmiş", "şahane*", "müthiş*"}))
        out.push_back(Kind::Compliment);
    // Statement appears only when nothing else matched, so it never comes with another kind, and
    // the result is never empty.
    if (out.empty()) out.push_back(Kind::Statement);
    return out;
}

// The sentence of a message that carries its question, or the message itself.
std::string questionSentence(const std::string &text)
{
    // Takes the first '?' and goes back to just after the last '.', '!', '?' or line break before
    // it: "Selam. Yarın boş musun? Ben evet." gives "Yarın boş musun?".
    const auto q = text.find('?');
    if (q == std::string::npos) return trim(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i < q; ++i)
        if (text[i] == '.' || text[i] == '!' || text[i] == '?' || text[i] == '\n') start = i + 1;
    return trim(text.substr(start, q + 1 - start));
}

// ---- Members as the helpers see them ---------------------------------------------------

struct Person {
    std::string id;
    std::string displayName;
    std::string bio;
    std::string city;
    std::string district;
    // Parsed from the interests column by interestsFromJson.
    std::vector<std::string> interests;
};

// With verifiedOnly set, a row whose email_verified is 0 counts as missing.
std::optional<Person> loadPerson(Db &db, const std::string &id, bool verifiedOnly = false)
{
    auto s = db.q(
        "SELECT id, display_name, bio, city, district, interests, email_verified FROM users WHERE id = ?",
        id);
    if (!s.step() || (verifiedOnly && s.i64(6) == 0)) return std::nullopt;
    // NULL columns become empty, and bio, city and district are trimmed; the id and display name
    // are taken as stored.
    const auto text = [&](int col) { return s.isNull(col) ? std::string() : trim(s.text(col)); };
    return Person{s.text(0), s.text(1), text(2), text(3), text(4), interestsFromJson(s.text(5))};
}

// Interests of `of` that `other` has too, in `of`'s order and spelling.
std::vector<std::string> sharedInterests(const Person &of, const Person &other)
{
    // Keeps the order and spelling of `of`, repeats included, and compares with sameText, so
    // "Yoga" matches " yoga".
    std::vector<std::string> out;
    for (const auto &i : of.interests)
        if (std::any_of(other.interests.begin(), other.interests.end(),
                        [&](const std::string &o) { return sameText(i, o); }))
            out.push_back(i);
    return out;
}

std::string requiredId(Ctx &c, const char *key)
{
    // A key whose value trims to empty is refused with 400, naming the key.
    const std::string id = trim(reqString(c.body(), key));
    if (id.empty()) throw ApiError(400, std::string("\"") + key + "\" alanı gerekli.");
    return id;
}

// The conversation's members; anyone else gets the refusal the messaging routes give.
std::vector<std::string> conversationFor(Db &db, const std::string &conversationId, const std::string &me)
{
    if (!isMember(db, conversationId, me)) throw ApiError(404, "Sohbet bulunamadı.");
    return membersOf(db, conversationId);
}

// A member the caller could meet on the discover deck: verified and not blocked either way.
Person otherMember(Db &db, const std::string &userId, const std::string &me)
{
    // The self check comes before any lookup, so one's own id always gets 400.
    if (userId == me) throw ApiError(400, "Kendi profilin için öneri alamazsın.");
    auto p = loadPerson(db, userId, true);
    // Missing, unverified and blocked members all get the same 404.
    if (!p || blockedEitherWay(db, me, userId)) throw ApiError(404, "Üye bulunamadı.");
    return *p;
}

struct Message {
    std::string senderId;
    std::string body;
};

// The last `limit` messages, oldest first.
std::vector<Message> recentMessages(Db &db, const std::string &conversationId, std::size_t limit)
{
    // Newest first, with seq breaking ties on equal created_at, so the LIMIT keeps the latest
    // rows; they are reversed afterwards into oldest-first order.
    auto s = db.q("SELECT sender_id, body FROM messages WHERE conversation_id = ? "
                  "ORDER BY created_at DESC, seq DESC LIMIT ?",
                  conversationId, static_cast<std::int64_t>(limit));
    std::vector<Message> out;
    while (s.step())
        out.push_back({s.text(0), s.text(1)});
    std::reverse(out.begin(), out.end());
    return out;
}

// ---- Smart replies ---------------------------------------------------------------------

std::vector<std::string> repliesTo(const std::string &text, const std::string &senderName)
{
    // Only the first, strongest kind picks the set, and kindsOf never returns an empty list.
    // "Selam, nasılsın?" gives Wellbeing before Greeting, so it gets the wellbeing replies.
    const auto w = wordsOf(text);
    switch (kindsOf(text).front()) {
    case Kind::Agreement:
        return {"Harika, anlaştık!", "Süper, sabırsızlanıyorum!", "Tamamdır, görüşmek üzere!"};
    case Kind::Plan: {
        // Once a time is named, the replies answer the time and leave out the activity.
        if (mentionsTime(w))
            return {"Olur, o zaman benim için uygun!", "O gün biraz zor, başka bir gün olur mu?",
                    "Nerede buluşalım?"};
        const auto activity = activityIn(w);
        // The activity name is capitalised to start the sentence: "kahve" gives "Kahve harika
        // fikir…".
        return {activity ? capitalizeTr(activity->name) + " harika fikir, çok isterim! Ne zaman uygunsun?"
                         : "Çok isterim! Ne zaman uygunsun?",
                "Bu hafta biraz yoğunum, hafta sonu olur mu?", "Nerede buluşalım?"};
    }
    case Kind::Wellbeing:
        return {"İyiyim, teşekkürler! Sen nasılsın?", "Gayet iyi, bugün güzel geçti. Senin günün nasıldı?",
                "Biraz yoğunum ama seninle konuşmak iyi geldi."};
    case Kind::Thanks:
        return {"Rica ederim!", "Ne demek, her zaman.", "Asıl ben teşekkür ederim."};
    case Kind::Apology:
        return {"Hiç sorun değil, kafana takma.", "Önemli değil, olur öyle şeyler.", "Tamamdır, anlıyorum."};
    case Kind::Farewell:
        return {"Görüşürüz, kendine iyi bak!", "İyi geceler, yine konuşalım.",
                "Sohbet için teşekkürler, görüşmek üzere!"};
    case Kind::Greeting:
        return {"Merhaba " + firstName(senderName) + "! Nasılsın?", "Selam, yazmana sevindim!",
                "Selam! Günün nasıl geçiyor?"};
    case Kind::QuestionYesNo:
        return {"Evet, kesinlikle!", "Açıkçası emin değilim, sen ne dersin?",
                "Biraz düşüneyim, sonra yazarım."};
    case Kind::QuestionOpen:
        return {"Güzel soru! Biraz düşünüp anlatayım.", "Aslında uzun hikâye, buluşunca anlatırım.",
                "Sen olsan ne derdin?"};
    case Kind::Compliment:
        return {"Çok teşekkür ederim, çok naziksin!", "Bunu duymak çok güzel, sağ ol!",
                "Teşekkürler, senin de zevkin çok iyi!"};
    case Kind::Statement:
        // A Statement falls through to the generic set after the switch.
        break;
    }
    return {"Ne güzel, biraz daha anlatır mısın?", "Anlıyorum. Peki sen bu konuda ne düşünüyorsun?",
            "Çok ilginç, bunu bilmiyordum!"};
}

// For a chat without a word from the others yet: openers, or follow-ups after one's own message.
std::vector<std::string> conversationStarters(const Person &me, const std::vector<Person> &others,
                                              bool wroteLast)
{
    std::optional<std::string> topic;
    bool shared = false;
    // A topic is chosen only for a one-to-one chat, preferring the first shared interest in the
    // other member's order and otherwise the other member's first interest. Group chats get the
    // generic question.
    if (others.size() == 1) {
        const auto common = sharedInterests(others[0], me);
        shared = !common.empty();
        if (shared)
            topic = common.front();
        else if (!others[0].interests.empty())
            topic = others[0].interests.front();
    }
    std::vector<std::string> out;
    // Set when the caller wrote the last message: they get two follow-ups instead of greetings.
    // Every path returns exactly three lines.
    if (wroteLast) {
        out.push_back("Bu arada, günün nasıl geçiyor?");
        out.push_back("Hafta sonu için bir planın var mı?");
    } else {
        out.push_back(others.size() == 1
                          ? "Merhaba " + firstName(others[0].displayName) + "! Eşleştiğimize sevindim."
                          : "Merhaba herkese! Nasılsınız?");
        out.push_back("Selam! Bugün nasıl geçti?");
    }
    if (topic)
        out.push_back(shared ? "İkimiz de “" + *topic + "” seviyoruz; en son ne zaman fırsat buldun?"
                             : "Profilinde “" + *topic + "” gördüm, bu merak nasıl başladı?");
    else
        out.push_back("Boş zamanlarında en çok ne yapmayı seversin?");
    return out;
}

// ---- Summary ---------------------------------------------------------------------------

// The caller is named first.
std::string summarize(Db &db, const std::string &me, const std::vector<std::string> &memberIds,
                      const std::vector<Message> &messages)
{
    // An empty window returns a fixed line without reading any profile.
    if (messages.empty()) return "Bu sohbette henüz mesaj yok.";
    std::vector<Person> people;
    // The caller comes first and the other members follow. Members without a profile row are left
    // out of the names.
    if (auto p = loadPerson(db, me)) people.push_back(std::move(*p));
    for (const auto &id : memberIds)
        if (id != me)
            if (auto p = loadPerson(db, id)) people.push_back(std::move(*p));
    // A sender who is not among the loaded members is looked up directly, and falls back to a
    // generic label if that also fails.
    const auto nameOf = [&](const std::string &id) {
        for (const auto &p : people)
            if (p.id == id) return p.displayName;
        if (auto p = loadPerson(db, id)) return p->displayName;
        return std::string("Bir üye");
    };
    std::vector<std::string> names;
    for (const auto &p : people)
        names.push_back(p.displayName);

    // Exactly two names are joined with " ile "; any other count uses joinTr. The number is the
    // count of messages read, so at most kSummaryWindow.
    std::string out = (names.size() == 2 ? names[0] + " ile " + names[1] : joinTr(names)) +
                      " arasındaki son " + std::to_string(messages.size()) + " mesaj:";

    // Who said what, in the order they first spoke.
    std::vector<std::string> speakers;
    // Speakers are listed in the order they first spoke.
    for (const auto &m : messages)
        if (std::find(speakers.begin(), speakers.end(), m.senderId) == speakers.end())
            speakers.push_back(m.senderId);
    for (const auto &speaker : speakers) {
        std::vector<Kind> seen;
        std::vector<std::string> acts;
        std::string longestStatement;
        for (const auto &m : messages) {
            if (m.senderId != speaker) continue;
            for (const Kind k : kindsOf(m.body)) {
                if (k == Kind::Statement) {
                    // Keeps the longest statement by code points; on a tie the earlier one stays,
                    // because the test is strict.
                    if (charCount(m.body) > charCount(longestStatement)) longestStatement = m.body;
                    continue;
                }
                const bool question = k == Kind::QuestionYesNo || k == Kind::QuestionOpen;
                // Both question kinds share one key, so only the speaker's first question is
                // quoted.
                const Kind key = question ? Kind::QuestionOpen : k;
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                seen.push_back(key);
                switch (k) {
                case Kind::Agreement:
                    acts.push_back("kabul etti");
                    break;
                case Kind::Plan: {
                    // Re-reads the message's words to name the activity, and falls back to a
                    // generic meeting.
                    const auto a = activityIn(wordsOf(m.body));
                    acts.push_back(std::string(a ? a->proposal : "buluşmayı") + " önerdi");
                    break;
                }
                case Kind::Wellbeing:
                    acts.push_back("hâl hatır sordu");
                    break;
                case Kind::Thanks:
                    acts.push_back("teşekkür etti");
                    break;
                case Kind::Apology:
                    acts.push_back("özür diledi");
                    break;
                case Kind::Farewell:
                    acts.push_back("vedalaştı");
                    break;
                case Kind::Greeting:
                    acts.push_back("selam verdi");
                    break;
                case Kind::QuestionYesNo:
                case Kind::QuestionOpen:
                    acts.push_back("“" + clip(questionSentence(m.body), 60) + "” diye sordu");
                    break;
                case Kind::Compliment:
                    acts.push_back("iltifat etti");
                    break;
                case Kind::Statement:
                    break;
                }
            }
        }
        // At most three acts in first-seen order, plus the longest statement after them, so up to
        // four items per speaker.
        if (acts.size() > 3) acts.resize(3);
        if (!longestStatement.empty())
            acts.push_back("“" + clip(collapseSpaces(longestStatement), 60) + "” dedi");
        out += "\n" + nameOf(speaker) + " " + joinTr(acts) + ".";
    }

    // Topics: the members' interests and the plans that come up.
    std::vector<std::string> allWords;
    // All messages' words in one list, oldest first.
    for (const auto &m : messages) {
        auto w = wordsOf(m.body);
        allWords.insert(allWords.end(), w.begin(), w.end());
        allWords.push_back({}); // phrases do not run across messages
    }
    std::vector<std::string> topics;
    // One word per topic: "kitap" already covers "kitapçı".
    const auto addTopic = [&](const std::string &t) {
        // Compares in both directions, so whichever topic is added first survives: interest
        // "Kitap" added before activity "kitapçı" keeps "kitap".
        const std::string lowered = lowerTr(trim(t));
        if (std::none_of(topics.begin(), topics.end(), [&](const std::string &x) {
                return lowered.starts_with(x) || x.starts_with(lowered);
            }))
            topics.push_back(lowered);
    };
    // Interests come first (the caller's before the others'), then activities in table order; only
    // the first five topics are kept.
    for (const auto &p : people)
        for (const auto &i : p.interests)
            if (mentions(allWords, i)) addTopic(i);
    for (const auto &a : kActivities)
        if (hasPhrase(allWords, a.stem)) addTopic(a.name);
    if (topics.size() > 5) topics.resize(5);
    if (!topics.empty()) out += "\nKonuşulan konular: " + joinTr(topics) + ".";

    const Message &last = messages.back();
    // The closing line quotes the last message, cut to 80 code points.
    out += "\nSon mesajı " + nameOf(last.senderId) + " yazdı: “" + clip(collapseSpaces(last.body), 80) + "”";
    return out;
}

// ---- Openers and match notes --------------------------------------------------------------

std::vector<std::string> openersFor(const Person &me, const Person &other)
{
    std::vector<std::string> out;
    // Shared interests in the other member's order and spelling.
    const auto common = sharedInterests(other, me);
    // '%' marks where fill puts the interest.
    static constexpr std::array kSharedLines{"İkimiz de “%” seviyoruz! Bu aralar en sevdiğin ne?",
                                             "“%” ortak noktamız; birlikte bir şey yapmaya ne dersin?"};
    static constexpr std::array kOwnLines{"Profilinde “%” gördüm, bu merak nasıl başladı?",
                                          "“%” konusunda bana bir tavsiye verir misin?",
                                          "“%” denince aklına gelen ilk şey ne?"};
    const auto fill = [](std::string_view pattern, const std::string &value) {
        std::string s(pattern);
        // Replaces only the first '%'; every pattern above has exactly one.
        return s.replace(s.find('%'), 1, value);
    };
    std::size_t sharedUsed = 0, ownUsed = 0;
    // Shared interests fill at most the two shared lines.
    for (const auto &i : common)
        if (sharedUsed < kSharedLines.size()) out.push_back(fill(kSharedLines[sharedUsed++], i));
    // The other member's remaining interests fill the list up to three lines. Since the loop stops
    // at three, ownUsed never passes the three own lines.
    for (const auto &i : other.interests) {
        if (out.size() >= 3) break;
        if (std::any_of(common.begin(), common.end(), [&](const std::string &c) { return c == i; })) continue;
        out.push_back(fill(kOwnLines[ownUsed++], i));
    }
    // The city line is added regardless of the count, so it can be a fourth line.
    if (!other.city.empty()) out.push_back(locative(other.city) + " en sevdiğin yer neresi?");
    // Generic lines are added only while there are fewer than three, so the list is never empty
    // when out.front() is used below.
    for (const char *generic :
         {"Profilin çok ilgimi çekti, biraz kendinden bahseder misin?",
          "Hayalindeki hafta sonu nasıl geçerdi?", "Son zamanlarda seni en çok ne güldürdü?"}) {
        if (out.size() >= 3) break;
        out.emplace_back(generic);
    }
    if (out.size() > kMaxOpeners) out.resize(kMaxOpeners);
    out.front() = "Merhaba " + firstName(other.displayName) + "! " + out.front();
    return out;
}

std::vector<std::string> sharedEvents(Db &db, const std::string &a, const std::string &b)
{
    // Events both members attend, joined once per member. Dated events come first in start order,
    // because "starts_at IS NULL" sorts false first, then the rest by creation; at most three.
    auto s =
        db.q("SELECT e.title FROM events e JOIN event_attendees x ON x.event_id = e.id AND x.user_id = ? "
             "JOIN event_attendees y ON y.event_id = e.id AND y.user_id = ? "
             "ORDER BY e.starts_at IS NULL, e.starts_at, e.created_at LIMIT 3",
             a, b);
    std::vector<std::string> out;
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

std::string matchNote(Db &db, const Person &me, const Person &other)
{
    std::vector<std::string> parts;
    const auto common = sharedInterests(other, me);
    // The sentence order is interests, place, then events.
    if (common.size() == 1) parts.push_back("Ortak ilgi alanınız: " + common.front() + ".");
    if (common.size() > 1) parts.push_back("Ortak ilgi alanlarınız: " + joinTr(common) + ".");
    // Needs a non-empty city for the caller that matches. The district sentence is used only when
    // the districts match as well, and names the district with the city in parentheses.
    if (!me.city.empty() && sameText(me.city, other.city)) {
        if (!me.district.empty() && sameText(me.district, other.district))
            parts.push_back("İkiniz de " + locative(other.district) + " (" + other.city + ") yaşıyorsunuz.");
        else
            parts.push_back("İkiniz de " + locative(other.city) + " yaşıyorsunuz.");
    }
    const auto events = sharedEvents(db, me.id, other.id);
    if (events.size() == 1) parts.push_back("Birlikte katıldığınız etkinlik: “" + events.front() + "”.");
    if (events.size() > 1)
        parts.push_back("Birlikte katıldığınız etkinlikler: " + joinTr(quoted(events)) + ".");

    const std::string name = firstName(other.displayName);
    // With nothing shared, the note falls back to up to three of the other member's interests,
    // then their city, then a generic line.
    if (parts.empty()) {
        if (!other.interests.empty()) {
            std::vector<std::string> some(other.interests.begin(),
                                          other.interests.begin() +
                                              std::min<std::ptrdiff_t>(3, other.interests.size()));
            return name + " " + joinTr(quoted(some)) +
                   " ile ilgileniyor; ortak noktanız henüz yok ama sohbete buradan başlayabilirsin.";
        }
        if (!other.city.empty())
            return name + " " + locative(other.city) +
                   " yaşıyor; şehrine dair bir soru iyi bir başlangıç olur.";
        return name +
               " ile henüz ortak bir noktanız görünmüyor; kendini tanıtan kısa bir mesajla başlayabilirsin.";
    }
    std::string out;
    for (const auto &p : parts)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

// ---- Bio coach ---------------------------------------------------------------------------

std::string coachBio(const Person &me, const std::string &given)
{
    // An empty submission coaches the stored bio; if both are empty, a short introduction is used
    // instead.
    const std::string original = given.empty() ? me.bio : given;
    std::string base = collapseSpaces(original);
    if (base.empty()) base = "Merhaba, ben " + firstName(me.displayName) + ".";
    base = capitalizeTr(base);
    static constexpr std::array<std::string_view, 5> kEnds{".", "!", "?", "…", ")"};
    // A full stop is added only when no closing mark is present and the bio is under the limit, so
    // a bio of exactly 500 code points gets none.
    if (charCount(base) < kMaxBio &&
        std::none_of(kEnds.begin(), kEnds.end(), [&](std::string_view e) { return base.ends_with(e); }))
        base += ".";

    // Words come from the tidied base, so the default introduction counts as the text too.
    const auto words = wordsOf(base);
    std::vector<std::string> additions;
    if (!me.city.empty() && !mentions(words, me.city)) additions.push_back(locative(me.city) + " yaşıyorum.");
    std::vector<std::string> unmentioned;
    bool someMentioned = false;
    // Interests already mentioned are skipped, and up to four others are listed; "Ayrıca" opens
    // the sentence when at least one was already mentioned.
    for (const auto &i : me.interests) {
        if (mentions(words, i))
            someMentioned = true;
        else if (unmentioned.size() < 4)
            unmentioned.push_back(i);
    }
    if (!unmentioned.empty())
        additions.push_back(someMentioned ? "Ayrıca " + joinTr(unmentioned) + " ile de ilgileniyorum."
                                          : joinTr(unmentioned) + " ile ilgileniyorum.");
    // A bio ending in a question gets no closing invitation.
    if (!base.ends_with("?")) additions.push_back("Benzer şeylerden hoşlanıyorsan bana yaz, tanışalım!");

    // The first line is the bio itself and must fit the profile's limit.
    std::string bio = base;
    // Each addition is tested on its own, so one that does not fit is skipped and later, shorter
    // ones can still fit: at 480 code points, a 30-point addition is skipped and a 15-point one
    // gives 496.
    for (const auto &a : additions)
        if (charCount(bio) + 1 + charCount(a) <= kMaxBio) bio += " " + a;

    std::vector<std::string> tips;
    // Length is measured on the submitted or stored text, not on the extended bio.
    if (charCount(collapseSpaces(original)) < 20)
        tips.push_back("İpucu: En az 20 karakterlik bir bio keşfette daha çok dikkat çeker.");
    if (me.interests.empty())
        tips.push_back("İpucu: Profiline ilgi alanı eklersen ortak noktalarınız daha kolay görünür.");
    else
        tips.push_back("Buz kırıcı: “" + me.interests.front() +
                       "” hakkında sana ilk sorulacak soru ne olsun?");
    // The bio, then a blank line, then one line per tip; there is always at least one tip.
    std::string out = bio + "\n";
    for (const auto &t : tips)
        out += "\n" + t;
    return out;
}

} // namespace

void registerAiRoutes(Router &r)
{
    // Only the last message matters. If someone else wrote it, the route suggests replies to it;
    // otherwise it suggests starters, and a non-empty result there means the caller wrote last.
    r.post("/v1/ai/smart-replies", [](Ctx &c) {
        const std::string conv = requiredId(c, "conversationId");
        Tx tx(c.app.db);
        auto &db = tx.db();
        const auto members = conversationFor(db, conv, c.userId);
        const auto recent = recentMessages(db, conv, 1);
        std::vector<std::string> suggestions;
        if (!recent.empty() && recent.back().senderId != c.userId) {
            const auto sender = loadPerson(db, recent.back().senderId);
            suggestions = repliesTo(recent.back().body, sender ? sender->displayName : std::string());
        } else {
            const auto me = loadPerson(db, c.userId);
            std::vector<Person> others;
            for (const auto &m : members)
                if (m != c.userId)
                    if (auto p = loadPerson(db, m)) others.push_back(std::move(*p));
            // A missing profile for the caller becomes an empty Person.
            suggestions = conversationStarters(me.value_or(Person{}), others, !recent.empty());
        }
        c.ok(json{{"suggestions", suggestions}});
    });

    r.post("/v1/ai/summarize", [](Ctx &c) {
        const std::string conv = requiredId(c, "conversationId");
        Tx tx(c.app.db);
        auto &db = tx.db();
        const auto members = conversationFor(db, conv, c.userId);
        // The membership check runs before any message is read.
        c.ok(json{{"summary", summarize(db, c.userId, members, recentMessages(db, conv, kSummaryWindow))}});
    });

    r.post("/v1/ai/icebreakers", [](Ctx &c) {
        const std::string userId = requiredId(c, "userId");
        Tx tx(c.app.db);
        auto &db = tx.db();
        // The other member is validated before the caller's own profile is loaded.
        const Person other = otherMember(db, userId, c.userId);
        const Person me = loadPerson(db, c.userId).value_or(Person{});
        c.ok(json{{"openers", openersFor(me, other)}});
    });

    r.post("/v1/ai/match-note", [](Ctx &c) {
        const std::string userId = requiredId(c, "userId");
        Tx tx(c.app.db);
        auto &db = tx.db();
        const Person other = otherMember(db, userId, c.userId);
        const Person me = loadPerson(db, c.userId).value_or(Person{});
        c.ok(json{{"note", matchNote(db, me, other)}});
    });

    r.post("/v1/ai/bio-coach", [](Ctx &c) {
        // An empty bio is accepted and makes coachBio work from the stored one.
        const std::string bio = checkedText(reqString(c.body(), "bio"), 0, kMaxBio, "",
                                            "Hakkında yazısı en fazla 500 karakter olabilir.");
        Tx tx(c.app.db);
        const Person me = loadPerson(tx.db(), c.userId).value_or(Person{});
        c.ok(json{{"suggestion", coachBio(me, bio)}});
    });
}

} // namespace tolami
