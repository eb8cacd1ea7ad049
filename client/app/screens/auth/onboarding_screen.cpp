/*
 * Serves the three intro pages from a fixed table. The page index moves forward only, from 0 to
 * pageCount() − 1. next() or skip() on the last page calls the done callback. The static accessors
 * read any page by index so that the view can keep every page drawn for cross-fading.
 */
#include "screens/auth/onboarding_screen.h"

using namespace Qt::StringLiterals;

namespace {
// The strings are static UTF-16 literals, read with QString::fromUtf16 and never freed.
struct Page {
    const char16_t *picture;
    const char16_t *title;
    const char16_t *text;
};

// The array's size comes from pageCount(), so adding a fourth entry here fails to compile until
// pageCount grows.
constexpr Page pages[OnboardingScreen::pageCount()] = {
    {u"groups", u"Bağ kurmanın daha iyi yolu",
     u"Tolami, ortak ilgi alanları ve güvenli sohbetler üzerinden gerçek bağlantılar kurmanı sağlar."},
    {u"verified_user", u"Güven seninle başlar",
     u"18+ topluluğumuzda profil doğrulama, gizlilik ve kontrol her zaman senin elinde."},
    {u"explore", u"Kendi ritmini keşfet",
     u"Yeni insanları, toplulukları ve şehir hikâyelerini tek bir yerde keşfet."},
};
} // namespace

OnboardingScreen::OnboardingScreen(Action done, QObject *parent)
    : QObject(parent)
    , m_done(std::move(done))
{
}

QString OnboardingScreen::picture() const { return pictureAt(m_page); }
QString OnboardingScreen::title() const { return titleAt(m_page); }
QString OnboardingScreen::text() const { return textAt(m_page); }

QString OnboardingScreen::pictureAt(int index)
{
    // Out-of-range indices such as −1 or 3 give an empty string instead of reading past the table.
    return index >= 0 && index < pageCount() ? QString::fromUtf16(pages[index].picture) : QString();
}

QString OnboardingScreen::titleAt(int index)
{
    return index >= 0 && index < pageCount() ? QString::fromUtf16(pages[index].title) : QString();
}

QString OnboardingScreen::textAt(int index)
{
    return index >= 0 && index < pageCount() ? QString::fromUtf16(pages[index].text) : QString();
}

// The last index is pageCount() − 1, that is 2, so only the third page shows the start label.
QString OnboardingScreen::buttonLabel() const { return m_page == pageCount() - 1 ? u"Başlayalım"_s : u"Devam et"_s; }

void OnboardingScreen::next()
{
    // On the last page the index does not move, so m_page never passes pageCount() − 1.
    if (m_page == pageCount() - 1) return finish();
    ++m_page;
    Q_EMIT pageChanged();
}

void OnboardingScreen::skip() { finish(); }

void OnboardingScreen::finish()
{
    const Action done = m_done; // the entry flow discards this screen while it runs
    if (done) done();
}

QVariantMap OnboardingScreen::spacingFor(double width, double height)
{
    // The comparison is strict, so a square window counts as portrait; 800 × 600 gives the tile
    // size 104, 600 × 800 gives 152.
    const bool landscape = width > height;
    return {{u"tile"_s, landscape ? 104 : 152},
            {u"above"_s, landscape ? 18 : 48},
            {u"between"_s, landscape ? 18 : 36},
            {u"below"_s, landscape ? 18 : 48}};
}
