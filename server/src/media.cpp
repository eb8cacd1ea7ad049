/*
 * Keeps uploaded images under <dataDir>/uploads and serves them at /uploads/<name>. storeImage
 * checks the size and the leading bytes, then hands off to writeFile, while storeGenerated goes
 * straight to writeFile. Serving, isStoredImageUrl and removeStoredImage all match names against
 * one pattern, so request text becomes a path only when it names a file shaped like the ones
 * stored here.
 */
#include "media.h"

#include "http.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace tolami {

namespace {

// A name this matches can hold no slash or dot segment, so a path built from it stays inside the
// uploads folder.
const std::regex kStoredName("[0-9a-f]{32}\\.(jpg|png|webp)");
constexpr std::string_view kPrefix = "/uploads/";

std::filesystem::path uploadDir(const App &app) {
    return std::filesystem::path(app.cfg.dataDir) / "uploads";
}

std::string writeFile(App &app, const std::string &bytes, const std::string &ext) {
    const std::string name = randomHex(16) + "." + ext;
    const auto path = uploadDir(app) / name;
    // The bytes go to a .part file that is renamed into place, so no reader sees a half-written
    // image under its final name; a .part name never matches the pattern, so it is never served.
    const auto tmp = uploadDir(app) / (name + ".part");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write upload");
    }
    std::filesystem::rename(tmp, path);
    return std::string(kPrefix) + name;
}

std::string contentTypeOf(const std::string &name) {
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".webp")) return "image/webp";
    return "image/jpeg";
}

} // namespace

// The type comes from the leading bytes alone; a file name or declared content type plays no part.
std::optional<std::string> sniffImage(const std::string &b) {
    if (b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0) return "jpg";
    if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return "png";
    if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0) return "webp";
    return std::nullopt;
}

std::string storeImage(App &app, const std::string &bytes) {
    if (bytes.empty()) throw ApiError(400, "Dosya boş.");
    // Size is checked before sniffing, and the message gives the limit in whole megabytes, rounded
    // down.
    if (bytes.size() > app.cfg.maxUploadBytes)
        throw ApiError(400, "Dosya çok büyük (en fazla " +
                                std::to_string(app.cfg.maxUploadBytes / (1024 * 1024)) + " MB).");
    const auto ext = sniffImage(bytes);
    if (!ext) throw ApiError(400, "Yalnızca JPEG, PNG veya WebP görselleri yüklenebilir.");
    return writeFile(app, bytes, *ext);
}

std::string storeGenerated(App &app, const std::string &bytes, const std::string &ext) {
    return writeFile(app, bytes, ext);
}

bool isStoredImageUrl(const std::string &url) {
    return url.starts_with(kPrefix) && std::regex_match(url.substr(kPrefix.size()), kStoredName);
}

// Addresses not of our form are ignored, and the error_code overload keeps a missing file from
// throwing.
void removeStoredImage(App &app, const std::string &url) {
    if (!url.starts_with(kPrefix)) return;
    const std::string name = url.substr(kPrefix.size());
    if (!std::regex_match(name, kStoredName)) return;
    std::error_code ec;
    std::filesystem::remove(uploadDir(app) / name, ec);
}

void registerMediaRoutes(Router &r) {
    App &app = r.app();
    // Public like the pictures of a web site: names are random and unguessable,
    // and the map downloads pins without credentials.
    r.server().Get("/uploads/([^/]+)", [&app](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.matches[1].str();
        std::string bytes;
        if (std::regex_match(name, kStoredName)) {
            std::ifstream in(uploadDir(app) / name, std::ios::binary);
            if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // An invalid name, a missing file and an empty file all get the same 404.
        if (bytes.empty()) {
            res.status = 404;
            res.set_content(errorBody("Dosya bulunamadı.").dump(), "application/json");
            return;
        }
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "public, max-age=86400, immutable");
        res.set_content(std::move(bytes), contentTypeOf(name).c_str());
    });
}

} // namespace tolami
