// Several simulated clients poll and send as the desktop client does, for a
// bounded time on loopback; afterwards every message must be there exactly once.
#include "test_support.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>

using namespace tolami;
using namespace tolami::test;

namespace {

// Reads the run length from TOLAMI_SOAK_SECONDS and defaults to 60 s. atoi gives 0 for non-numeric
// text and max lifts that to 1, so "abc" or "0" runs for 1 s and "30" for 30 s.
std::chrono::seconds soakDuration() {
    if (const char *v = std::getenv("TOLAMI_SOAK_SECONDS"))
        return std::chrono::seconds(std::max(1, std::atoi(v)));
    return std::chrono::seconds(60);
}

// One per simulated member. Each thread writes only its own Client, and the main thread reads them
// only after join.
struct Client {
    Member member;
    std::string conversation;
    // Only ids whose send returned 201 are stored, and these are what the final count must find.
    std::vector<std::string> sent; // client message ids, in order
};

TEST(Soak, ClientsPollingAndSendingLoseNothing) {
    // Short-lived access tokens so that the refresh path runs under load too.
    TestServer server([](Config &c) { c.accessTokenTtl = std::chrono::seconds(7); });
    constexpr int kPairs = 3;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kPairs * 2; ++i) {
        auto c = std::make_unique<Client>();
        c->member =
            makeMember(server, "soak" + std::to_string(i) + "@example.com", "Üye " + std::to_string(i));
        clients.push_back(std::move(c));
    }
    for (int p = 0; p < kPairs; ++p) {
        // Clients 2p and 2p+1 form pair p and share one conversation; for example, pair 1 is
        // clients 2 and 3.
        const std::string conv = matchPair(clients[2 * p]->member, clients[2 * p + 1]->member);
        clients[2 * p]->conversation = clients[2 * p + 1]->conversation = conv;
    }

    std::atomic<int> errors{0};
    std::mutex logMutex;
    std::vector<std::string> errorLog;
    // Shared by all threads: the atomic counter counts every failure, and the mutex guards the
    // log. The log keeps only the first 20 messages, so a broken run does not flood the output.
    const auto fail = [&](const std::string &what) {
        ++errors;
        std::lock_guard lock(logMutex);
        if (errorLog.size() < 20) errorLog.push_back(what);
    };
    const auto deadline = std::chrono::steady_clock::now() + soakDuration();

    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        threads.emplace_back([&, i] {
            Client &c = *clients[i];
            Api &api = *c.member.api;
            // A fixed seed per thread makes resends and sleeps repeat from run to run; client 0
            // gets seed 0 and client 1 gets 7919.
            std::mt19937 rng(static_cast<unsigned>(i) * 7919u);
            const std::string msgs = "/v1/messages/conversations/" + c.conversation + "/messages";
            // One request with the client's recovery: a 401 refreshes once and retries.
            const auto call = [&](const std::function<Resp()> &req, const char *what) {
                Resp r = req();
                if (r.status == 401) {
                    // The reply carries a new refresh token and a new access token. Both are
                    // stored, so the next expiry refreshes with the latest pair.
                    const Resp t = api.post("/v1/auth/refresh", {{"refreshToken", c.member.refreshToken}});
                    if (t.status != 200) {
                        fail(std::string("refresh ") + std::to_string(t.status));
                        // A failed refresh is counted once, and the original 401 is returned
                        // without the status range check below.
                        return r;
                    }
                    c.member.refreshToken = t.data()["refreshToken"];
                    api.token = t.data()["accessToken"];
                    r = req();
                }
                if (r.status < 200 || r.status > 299)
                    fail(std::string(what) + " " + std::to_string(r.status) + " " + r.raw);
                return r;
            };
            int tick = 0;
            while (std::chrono::steady_clock::now() < deadline) {
                // The id is unique per stored message; for example, c2-14 is client 2's fifteenth
                // stored message. The same id is reused on the next loop only when this send did
                // not return 201.
                const std::string id = "c" + std::to_string(i) + "-" + std::to_string(c.sent.size());
                const json body{{"body", "Mesaj " + id}, {"clientMessageId", id}};
                const Resp sent = call([&] { return api.post(msgs, body); }, "send");
                if (sent.status == 201) c.sent.push_back(id);
                // Now and then the answer is "lost" and the client sends again.
                if (rng() % 10 == 0) {
                    const Resp again = call([&] { return api.post(msgs, body); }, "resend");
                    if (again.status != 200) fail("resend answered " + std::to_string(again.status));
                }
                call([&] { return api.get(msgs + "?limit=50"); }, "poll");
                call([&] { return api.post("/v1/messages/conversations/" + c.conversation + "/read"); },
                     "read");
                call([&] { return api.get("/v1/presence/active"); }, "presence");
                // The moduli 3, 5, 7 and 9 spread the rarer requests over different ticks; tick 0
                // sends all four.
                if (tick % 3 == 0)
                    call([&] { return api.get("/v1/messages/conversations?limit=20"); }, "list");
                if (tick % 5 == 0) call([&] { return api.post("/v1/presence/heartbeat"); }, "heartbeat");
                if (tick % 7 == 0) call([&] { return api.get("/v1/matches"); }, "matches");
                if (tick % 9 == 0) call([&] { return api.get("/v1/calls/incoming"); }, "incoming");
                ++tick;
                // A random 50 to 149 ms pause between loops keeps the threads out of step with
                // each other.
                std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 100));
            }
        });
    }
    for (auto &t : threads)
        t.join();
    // Logged failures become test failures here, on the main thread after join.
    for (const auto &e : errorLog)
        ADD_FAILURE() << e;
    EXPECT_EQ(errors.load(), 0);

    // Read every conversation back, paging through time, and account for every send.
    for (int p = 0; p < kPairs; ++p) {
        Client &a = *clients[2 * p];
        Client &b = *clients[2 * p + 1];
        Api reader(server);
        // A fresh login gives the reader a valid token, because the clients' access tokens may
        // have expired by the end of the loop.
        reader.token = Api(server)
                           .post("/v1/auth/login", {{"email", a.member.email}, {"password", kPassword}})
                           .data()["accessToken"];
        const std::string path = "/v1/messages/conversations/" + a.conversation + "/messages?limit=100";
        std::vector<json> all;
        Resp page = reader.get(path);
        ASSERT_EQ(page.status, 200);
        while (true) {
            std::vector<json> chunk(page.data().begin(), page.data().end());
            // Pages run from newest to older: each page's oldest createdAt becomes the next before
            // cursor. Prepending each chunk leaves all in ascending time.
            all.insert(all.begin(), chunk.begin(), chunk.end());
            // The loop also stops on an empty page, so a hasMore flag that stays true cannot loop
            // forever.
            if (page.body["meta"]["hasMore"] != true || chunk.empty()) break;
            page = reader.get(path +
                              "&before=" + httplib::detail::encode_query_param(chunk.front()["createdAt"]));
            ASSERT_EQ(page.status, 200);
        }
        std::map<std::string, int> seen;
        for (std::size_t k = 0; k < all.size(); ++k) {
            ++seen[all[k]["clientMessageId"].get<std::string>()];
            if (k > 0) {
                // createdAt must rise strictly across the whole history, so a message repeated at
                // a page edge would fail here.
                EXPECT_LT(all[k - 1]["createdAt"].get<std::string>(), all[k]["createdAt"].get<std::string>());
            }
        }
        std::size_t expected = 0;
        for (Client *c : {&a, &b}) {
            expected += c->sent.size();
            EXPECT_GT(c->sent.size(), 10u);
            for (const auto &id : c->sent)
                EXPECT_EQ(seen[id], 1) << id;
        }
        // The total must equal the stored sends. Together with each id being seen once, this
        // leaves no room for extra copies, such as one from a resend.
        EXPECT_EQ(all.size(), expected);
    }
}

} // namespace
