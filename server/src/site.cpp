// The service's web site as far as the program uses it: the version document, the
// installer downloads and the two legal pages. Public and without the JSON envelope.
#include "app.h"
#include "http.h"
#include "site_pages.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>

namespace tolami {

namespace {

namespace fs = std::filesystem;

constexpr const char *kManifest = "release.json";

// Plain names only: no separators, no leading dot, so nothing outside the folder is reachable.
bool isPlainName(const std::string &name)
{
    static const std::regex plain("[A-Za-z0-9][A-Za-z0-9._-]{0,127}");
    return std::regex_match(name, plain);
}

// A file of the downloads folder that may be served, or nullopt.
std::optional<fs::path> downloadPath(const App &app, const std::string &name)
{
    if (app.cfg.downloadsDir.empty() || !isPlainName(name) || name == kManifest) return std::nullopt;
    const fs::path path = fs::path(app.cfg.downloadsDir) / name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::string sha256OfFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buf(1 << 16);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(buf.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Installers are large and the document is public: a file is hashed again only when it changed.
std::string cachedSha256(const fs::path &path)
{
    static std::mutex mutex;
    static std::string cachedKey, cachedHash;
    const std::string key = path.string() + '|' + std::to_string(fs::file_size(path)) + '|' +
                            std::to_string(fs::last_write_time(path).time_since_epoch().count());
    {
        std::lock_guard lock(mutex);
        if (key == cachedKey) return cachedHash;
    }
    std::string hash = sha256OfFile(path);
    std::lock_guard lock(mutex);
    cachedKey = key;
    cachedHash = hash;
    return hash;
}

// The release offered for Windows, from the folder's release.json
// ({"windows": {"versionCode", "version", "file"}}); the digest is computed here, so it
// always matches the file. Without a release the document offers build 0, which nobody needs.
json versionDocument(const App &app)
{
    json windows{{"versionCode", 0}, {"version", ""}, {"url", ""}, {"sha256", ""}};
    if (app.cfg.downloadsDir.empty()) return json{{"windows", windows}};
    const fs::path manifestPath = fs::path(app.cfg.downloadsDir) / kManifest;
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) return json{{"windows", windows}};
    const json manifest = json::parse(in, nullptr, false);
    const auto bad = [&](const std::string &why) {
        return std::runtime_error(manifestPath.string() + ": " + why);
    };
    if (!manifest.is_object() || !manifest.contains("windows") || !manifest["windows"].is_object())
        throw bad("expected an object with a \"windows\" object");
    const json &w = manifest["windows"];
    if (!w.contains("versionCode") || !w["versionCode"].is_number_integer() ||
        w["versionCode"].get<long long>() < 0)
        throw bad("\"versionCode\" must be a non-negative integer");
    if (!w.contains("version") || !w["version"].is_string()) throw bad("\"version\" must be a text");
    if (!w.contains("file") || !w["file"].is_string()) throw bad("\"file\" must be a text");
    const std::string file = w["file"];
    const auto path = downloadPath(app, file);
    if (!path) throw bad("\"file\" must name a file of the downloads folder");
    windows = json{{"versionCode", w["versionCode"]},
                   {"version", w["version"]},
                   {"url", "/downloads/" + file},
                   {"sha256", cachedSha256(*path)}};
    return json{{"windows", windows}};
}

void notFound(httplib::Response &res)
{
    res.status = 404;
    res.set_content(errorBody("Dosya bulunamadı.").dump(), "application/json");
}

} // namespace

void registerSiteRoutes(Router &r)
{
    App &app = r.app();
    auto &s = r.server();

    s.Get("/version.json", [&app](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "no-cache");
        try {
            res.set_content(versionDocument(app).dump(), "application/json");
        } catch (const std::exception &e) {
            // The operator's release description is broken; the message names the problem.
            std::cerr << "[error] version document: " << e.what() << std::endl;
            res.status = 500;
            res.set_content(errorBody("Sürüm bilgisi okunamadı.").dump(), "application/json");
        }
    });

    s.Get("/downloads/([^/]+)", [&app](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.matches[1].str();
        const auto path = downloadPath(app, name);
        std::error_code ec;
        const auto size = path ? fs::file_size(*path, ec) : 0;
        auto in = path && !ec ? std::make_shared<std::ifstream>(*path, std::ios::binary) : nullptr;
        if (!in || !*in) return notFound(res);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
        // Streamed: installers are too large to hold in memory per request.
        res.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                                 [in](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                     std::vector<char> buf(std::min<std::size_t>(length, 1 << 16));
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                                     const auto got = in->gcount();
                                     if (got <= 0) return false;
                                     return sink.write(buf.data(), static_cast<std::size_t>(got));
                                 });
    });

    const auto page = [&s](const char *path, const char *html) {
        s.Get(path, [html](const httplib::Request &, httplib::Response &res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
    };
    page("/gizlilik.html", privacyPageHtml());
    page("/kvkk.html", kvkkPageHtml());
}

} // namespace tolami
