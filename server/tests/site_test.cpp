/*
 * Tests the public site routes: the version document built from the downloads folder's
 * release.json, the route that serves installer files, and the legal HTML pages. The fixture fills
 * a scratch folder with a manifest, the installer, a hidden file, a subfolder and a file outside
 * downloads. It then starts a server whose downloads folder points there.
 */
#include "test_support.h"

#include <fstream>

using namespace tolami;
using namespace tolami::test;

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path &path, const std::string &bytes)
{
    // Truncation makes each rewrite replace the whole file, which the tests rely on when they swap
    // the installer or manifest between requests.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A downloads folder inside a scratch folder, so that a file beside it can prove
// that nothing outside is served.
class Site : public ::testing::Test {
protected:
    Site()
    {
        fs::create_directories(downloads / "sub");
        writeFile(root / "outside.txt", "GIZLI-DISARIDA");
        writeFile(downloads / ".hidden", "GIZLI-NOKTALI");
        writeFile(downloads / installerName, installer);
        writeFile(
            downloads / "release.json",
            json{{"windows", {{"versionCode", 120}, {"version", "0.9.0"}, {"file", installerName}}}}.dump());
    }
    ~Site() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The random suffix keeps parallel runs out of each other's folders. Declaration order
    // matters: root and downloads are initialised before server, whose config lambda reads
    // downloads.
    const fs::path root = fs::temp_directory_path() / ("tolami-site-test-" + randomHex(8));
    const fs::path downloads = root / "downloads";
    const std::string installerName = "tolami-kurulum-0.9.0.exe";
    // The installer is 200002 bytes, the two-character prefix plus 200000 filler, so the download
    // and its digest cover a sizeable body.
    const std::string installer = "MZ" + std::string(200000, 'k');
    // The tweak runs inside TestServer's constructor, so the server is already listening before
    // the constructor body writes the files. The tests below show the server reads them per
    // request.
    TestServer server{[this](Config &cfg) { cfg.downloadsDir = downloads.string(); }};
    Api web{server};
};

TEST_F(Site, VersionDocumentOffersTheInstallerWithItsDigest)
{
    Resp r = web.get("/version.json");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.contentType, "application/json");
    const json &w = r.body["windows"];
    EXPECT_EQ(w["versionCode"], 120);
    EXPECT_EQ(w["version"], "0.9.0");
    EXPECT_EQ(w["url"], "/downloads/" + installerName);
    EXPECT_EQ(w["sha256"], sha256Hex(installer));

    r = web.get(w["url"]);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.raw, installer);
    EXPECT_EQ(r.contentType, "application/octet-stream");

    // A replaced installer is hashed again.
    writeFile(downloads / installerName, "MZ-yeni");
    // The digest follows the file's current bytes, so the server does not keep the hash from an
    // earlier request.
    EXPECT_EQ(web.get("/version.json").body["windows"]["sha256"], sha256Hex("MZ-yeni"));
}

TEST_F(Site, OnlyPlainFilesOfTheFolderAreServed)
{
    // Covers traversal with encoded slash, dots and backslash and with raw dots, a dot file, a
    // subfolder, the manifest itself, a missing file and a name with an encoded NUL. It also
    // covers the bare folder and the outside file at the site root. Each must give 404 and leak no
    // marker text.
    for (const char *path : {"/downloads/..%2Foutside.txt", "/downloads/%2E%2E%2Foutside.txt",
                             "/downloads/..%5Coutside.txt", "/downloads/../outside.txt", "/downloads/.hidden",
                             "/downloads/sub", "/downloads/release.json", "/downloads/yok.exe",
                             "/downloads/tolami-kurulum-0.9.0.exe%00.txt", "/downloads/", "/outside.txt"}) {
        const Resp r = web.get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.raw.find("GIZLI"), std::string::npos) << path;
    }
}

TEST_F(Site, ABrokenReleaseDescriptionIsAnErrorNotAnOffer)
{
    // Cases: unparsable JSON, a versionCode given as a string, a file that does not exist, a file
    // outside the folder, and no windows entry. Each must give 500 with no partial offer in the
    // body.
    for (const std::string &manifest :
         {std::string("{nope"),
          json{{"windows", {{"versionCode", "120"}, {"version", "1"}, {"file", installerName}}}}.dump(),
          json{{"windows", {{"versionCode", 121}, {"version", "1"}, {"file", "yok.exe"}}}}.dump(),
          json{{"windows", {{"versionCode", 121}, {"version", "1"}, {"file", "../outside.txt"}}}}.dump(),
          json{{"linux", json::object()}}.dump()}) {
        writeFile(downloads / "release.json", manifest);
        const Resp r = web.get("/version.json");
        EXPECT_EQ(r.status, 500) << manifest;
        EXPECT_EQ(r.raw.find("windows"), std::string::npos) << manifest;
    }
    fs::remove(downloads / "release.json");
    // With no manifest at all the offer falls back to versionCode 0, unlike a broken manifest,
    // which gives an error.
    EXPECT_EQ(web.get("/version.json").body["windows"]["versionCode"], 0);
}

TEST(SiteWithoutDownloads, OffersNothingNewer)
{
    TestServer server;
    Api web(server);
    const Resp r = web.get("/version.json");
    ASSERT_EQ(r.status, 200);
    // Without a downloads folder every field of the offer is empty or zero, so a client finds
    // nothing newer than its own version.
    EXPECT_EQ(r.body, json::parse(R"({"windows":{"versionCode":0,"version":"","url":"","sha256":""}})"));
    EXPECT_EQ(web.get("/downloads/release.json").status, 404);
}

TEST(SitePages, LegalPagesAreTurkishHtml)
{
    TestServer server;
    Api web(server);
    for (const auto &[path, title] : {std::pair{"/gizlilik.html", "Gizlilik Politikası"},
                                      std::pair{"/kvkk.html", "KVKK Aydınlatma Metni"}}) {
        const Resp r = web.get(path);
        ASSERT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
        EXPECT_NE(r.raw.find(std::string("<h1>") + title + "</h1>"), std::string::npos) << path;
        EXPECT_NE(r.raw.find("kvkk@tolami.app"), std::string::npos) << path;
        // utf8Length has a value only for valid UTF-8, which the Turkish titles need.
        EXPECT_TRUE(utf8Length(r.raw).has_value()) << path;
    }
}

} // namespace
