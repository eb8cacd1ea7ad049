// Development-only endpoints, registered only when the server runs with --dev.
#include "app.h"
#include "http.h"

namespace tolami {

void registerDevRoutes(Router &r) {
    // The mail this server "sent" to an address, newest first.
    r.get(
        "/v1/dev/mailbox",
        [](Ctx &c) {
            const auto email = c.query("email");
            if (!email || trim(*email).empty()) throw ApiError(400, "\"email\" parametresi gerekli.");
            json items = json::array();
            for (const auto &m : c.app.mailbox.forAddress(toLowerAscii(trim(*email))))
                items.push_back(json{{"to", m.to},
                                     {"purpose", m.purpose},
                                     {"subject", m.subject},
                                     {"body", m.body},
                                     {"code", m.code},
                                     {"sentAt", isoTime(m.sentAt)}});
            c.ok(items);
        },
        Access::Public);
}

} // namespace tolami
