/*
 * Turns cpp-httplib requests into route-handler calls and JSON replies. Router::wrap builds each
 * server handler: it makes a Ctx, authenticates Member routes from the Authorization header, runs
 * the handler, and maps exceptions to a status with an error body. Ctx parses the request body
 * once on demand, reads query parameters and writes successful replies wrapped in "data". The
 * body-field helpers report bad input by throwing ApiError, which wrap turns into a 400 reply.
 */
#include "http.h"

#include "app.h"
#include "util.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace tolami {

json errorBody(const std::string &message) {
    return json{{"error", {{"message", message}}}};
}

// The size limit is checked before parsing. A whitespace-only body becomes an empty object, so
// optional fields read as absent and required ones report missing. Parsing runs without
// exceptions, and a discarded result, array or scalar gives 400.
const json &Ctx::body() {
    if (m_body) return *m_body;
    if (req.body.size() > app.cfg.maxJsonBytes) throw ApiError(400, "İstek gövdesi çok büyük.");
    if (trim(req.body).empty()) {
        m_body = json::object();
        return *m_body;
    }
    json parsed = json::parse(req.body, nullptr, false);
    if (parsed.is_discarded()) throw ApiError(400, "İstek gövdesi geçerli JSON değil.");
    if (!parsed.is_object()) throw ApiError(400, "İstek gövdesi bir JSON nesnesi olmalı.");
    m_body = std::move(parsed);
    return *m_body;
}

// "?limit=" yields an empty string, not nullopt, so callers must reject empty values themselves.
std::optional<std::string> Ctx::query(const std::string &key) const {
    if (!req.has_param(key.c_str())) return std::nullopt;
    return req.get_param_value(key.c_str());
}

// Integer-only parse: "2.5" stops at '.', and a value too large for int makes from_chars report an
// error; both give 400.
int Ctx::limit(int def, int max) const {
    const auto v = query("limit");
    if (!v) return def;
    int out = 0;
    const auto *end = v->data() + v->size();
    const auto [ptr, ec] = std::from_chars(v->data(), end, out);
    if (v->empty() || ec != std::errc() || ptr != end || out < 1 || out > max)
        throw ApiError(400, "\"limit\" 1 ile " + std::to_string(max) + " arasında bir tam sayı olmalı.");
    return out;
}

void Ctx::ok(const json &data, int status) {
    res.status = status;
    res.set_content(json{{"data", data}}.dump(), "application/json");
}

// The meta variant always answers 200.
void Ctx::ok(const json &data, const json &meta) {
    res.status = 200;
    res.set_content(json{{"data", data}, {"meta", meta}}.dump(), "application/json");
}

// An explicit JSON null counts as missing, so reqString reports it as required and optString
// returns nullopt.
bool hasKey(const json &body, const char *key) {
    return body.contains(key) && !body.at(key).is_null();
}

std::string reqString(const json &body, const char *key) {
    if (!hasKey(body, key)) throw ApiError(400, std::string("\"") + key + "\" alanı gerekli.");
    if (!body.at(key).is_string()) throw ApiError(400, std::string("\"") + key + "\" alanı metin olmalı.");
    return body.at(key).get<std::string>();
}

std::optional<std::string> optString(const json &body, const char *key) {
    if (!hasKey(body, key)) return std::nullopt;
    if (!body.at(key).is_string()) throw ApiError(400, std::string("\"") + key + "\" alanı metin olmalı.");
    return body.at(key).get<std::string>();
}

bool reqBool(const json &body, const char *key) {
    if (!hasKey(body, key)) throw ApiError(400, std::string("\"") + key + "\" alanı gerekli.");
    if (!body.at(key).is_boolean())
        throw ApiError(400, std::string("\"") + key + "\" alanı true ya da false olmalı.");
    return body.at(key).get<bool>();
}

double reqNumber(const json &body, const char *key) {
    if (!hasKey(body, key)) throw ApiError(400, std::string("\"") + key + "\" alanı gerekli.");
    if (!body.at(key).is_number()) throw ApiError(400, std::string("\"") + key + "\" alanı sayı olmalı.");
    const double v = body.at(key).get<double>();
    if (!std::isfinite(v)) throw ApiError(400, std::string("\"") + key + "\" alanı sayı olmalı.");
    return v;
}

// Trims, then counts characters rather than bytes against minChars and maxChars, and returns the
// trimmed text.
std::string checkedText(const std::string &value, std::size_t minChars, std::size_t maxChars,
                        const std::string &tooShort, const std::string &tooLong) {
    std::string t = trim(value);
    const auto len = utf8Length(t);
    if (!len) throw ApiError(400, "Metin geçerli UTF-8 değil.");
    if (*len < minChars) throw ApiError(400, tooShort);
    if (*len > maxChars) throw ApiError(400, tooLong);
    return t;
}

// userId is set only for Member routes, and an exception from authenticate is caught like any
// handler error. nlohmann's json::exception derives from std::exception, so its catch must stay
// ahead of the generic one, which logs method and path and answers 500.
httplib::Server::Handler Router::wrap(Handler h, Access access) {
    App *app = &m_app;
    return [app, h = std::move(h), access](const httplib::Request &req, httplib::Response &res) {
        Ctx ctx(*app, req, res);
        try {
            if (access == Access::Member)
                ctx.userId = app->authenticate(req.get_header_value("Authorization"));
            h(ctx);
        } catch (const ApiError &e) {
            res.status = e.status;
            res.set_content(errorBody(e.what()).dump(), "application/json");
        } catch (const json::exception &) {
            // A value of an unexpected type deep inside a body.
            res.status = 400;
            res.set_content(errorBody("İstek gövdesinde beklenmeyen bir değer var.").dump(),
                            "application/json");
        } catch (const std::exception &e) {
            std::cerr << "[error] " << req.method << ' ' << req.path << ": " << e.what() << std::endl;
            res.status = 500;
            res.set_content(errorBody("Sunucu hatası.").dump(), "application/json");
        }
    };
}

void Router::get(const std::string &p, Handler h, Access a) {
    m_server.Get(p, wrap(std::move(h), a));
}
void Router::post(const std::string &p, Handler h, Access a) {
    m_server.Post(p, wrap(std::move(h), a));
}
void Router::patch(const std::string &p, Handler h, Access a) {
    m_server.Patch(p, wrap(std::move(h), a));
}
void Router::del(const std::string &p, Handler h, Access a) {
    m_server.Delete(p, wrap(std::move(h), a));
}

} // namespace tolami
