// The engine's overhead per call: 1,000 small calls (an account-exists check) through the
// engine to the loopback fake, against the same requests sent with plain libcurl on one
// reused handle (the limit). Compare the two times per iteration; the goal is under 2x.
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"

#include "core/RunLoop.h"
#include "net/URLConnection.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

// Times the same small POST request sent in three ways to one fake service: through the engine,
// through libcurl and through the net layer. The engine calls are asynchronous: an iteration
// starts them all, then turns the main run loop until their callbacks have counted every answer.
// The other two send one request after another and build the signed headers once, before the loop.
// All three take the server domain, key and secret from the shared service, so they have to agree
// with its options.
constexpr int kCalls = 1000;
constexpr char kEmail[] = "anna@example.com";

// Created and started on the first call, with the account added before the start. The object is
// never deleted, so it goes on serving every benchmark and no destructor runs at exit.
fakews::FakeWebService& service() {
    static fakews::FakeWebService* fake = [] {
        auto* f = new fakews::FakeWebService();
        fakews::Account account;
        account.globalId = 4242;
        account.email = kEmail;
        account.password = "secret";
        f->addAccount(account);
        f->start();
        return f;
    }();
    return *fake;
}

void BM_EngineCalls(benchmark::State& state) {
    core::RunLoop::main();
    fakews::FakeWebService& fake = service();
    auto engine = ZVNetworkEngine::create();
    engine->setServerDomain(fake.serverDomain());
    engine->setAppKey(fake.options().appKey);
    engine->setAppSecret(fake.options().appSecret);
    engine->setAppVersion("1.0");
    // The callbacks hold references to both counters. answered starts again at 0 in each
    // iteration, while failed adds up over the whole run.
    int answered = 0;
    int failed = 0;
    for (auto _ : state) {
        answered = 0;
        for (int i = 0; i < kCalls; ++i) {
            engine->checkIfEmailExistsSuccessError(
                kEmail, [&answered](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>) { ++answered; },
                [&answered, &failed](std::shared_ptr<ZVNErrorResponse>) {
                    // A failed call counts as answered too, otherwise the wait below would not
                    // reach its goal: 998 successes and 2 errors give answered = 1000 and failed =
                    // 2.
                    ++answered;
                    ++failed;
                });
        }
        core::RunLoop::main().runUntil([&] { return answered == kCalls; }, 120.0);
    }
    if (failed) state.SkipWithError("some calls failed");
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// libcurl takes any return value other than the full byte count as a write error and aborts the
// transfer. Without this callback it would write the bodies to standard output.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_PlainCurlCalls(benchmark::State& state) {
    fakews::FakeWebService& fake = service();
    const std::string url = fake.serverDomain() + "/auth/checkUserExist?version=1";
    const std::string body = std::string("{\"email\":\"") + kEmail + "\"}";
    // One valid set of headers, made once.
    char date[32];
    std::time_t now = std::time(nullptr);
    // Yields 19 characters, as in 2024.01.31 12:00:00, plus the terminator, which fits the buffer.
    // The token below hashes this same text, so the X-Date header must carry it unchanged.
    std::strftime(date, sizeof date, "%Y.%m.%d %H:%M:%S", std::localtime(&now));
    const fakews::Options& options = fake.options();
    std::string token =
        fakews::sha1Hex("--" + options.appKey + "--" + options.appSecret + "--" + date + "--");
    curl_slist* headers = nullptr;
    for (const std::string& line :
         {"X-App-Key: " + options.appKey, std::string("X-App-Version: 1.0"), std::string("X-Date: ") + date,
          "X-Auth-Token: " + token, std::string("X-Device-Vendor: Apple"),
          std::string("X-Device-Name: Phone1,1"), std::string("X-Device-Firmware: Linux 7.1"),
          std::string("X-Screen-Pixels: 640x960"), std::string("X-Locale: en-US"),
          std::string("Content-Type: application/json"), std::string("Accept-Encoding: deflate"),
          std::string("Expect:")}) {
        // curl_slist_append copies the text, so the temporary strings may go afterwards. The line
        // "Expect:" with no value makes libcurl leave that header out.
        headers = curl_slist_append(headers, line.c_str());
    }
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Makes the request a POST. libcurl keeps only the pointer, so body has to outlive the
    // transfers; the header list is not copied either.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    // Keeps libcurl from using signals, which act on the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            long status = 0;
            // The handle is reused, so libcurl can keep the connection open between calls. A
            // failed transfer may count twice, here and by its status, which does no harm as only
            // zero or nonzero matters below.
            if (curl_easy_perform(easy) != CURLE_OK) ++failed;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status != 200) ++failed;
        }
    }
    // The handle goes first, because it still refers to the header list.
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    if (failed) state.SkipWithError("some requests failed");
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The transport alone: the same requests through the net layer's synchronous send (a
// connection per request), to tell the engine's own cost from the transport's.
void BM_NetLayerCalls(benchmark::State& state) {
    fakews::FakeWebService& fake = service();
    auto engine = ZVNetworkEngine::create();
    char date[32];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y.%m.%d %H:%M:%S", std::localtime(&now));
    const fakews::Options& options = fake.options();
    // One request object serves all sends, so date and token are computed once and stay outside
    // the measured time.
    net::Request request(fake.serverDomain() + "/auth/checkUserExist?version=1");
    request.method = "POST";
    request.body = std::string("{\"email\":\"") + kEmail + "\"}";
    request.headers = {{"X-App-Key", options.appKey},
                       {"X-App-Version", "1.0"},
                       {"X-Date", date},
                       {"X-Auth-Token", fakews::sha1Hex("--" + options.appKey + "--" + options.appSecret +
                                                        "--" + date + "--")},
                       {"X-Device-Vendor", "Apple"},
                       {"X-Device-Name", "Phone1,1"},
                       {"X-Device-Firmware", "Linux 7.1"},
                       {"X-Screen-Pixels", "640x960"},
                       {"X-Locale", "en-US"},
                       {"Content-Type", "application/json"},
                       {"Accept-Encoding", "deflate"}};
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            net::Result result = net::sendSynchronousRequest(request);
            // The response is tested before its status is read, since a send may come back without
            // one.
            if (!result.response || result.response->statusCode != 200) ++failed;
        }
    }
    if (failed) state.SkipWithError("some requests failed");
    state.SetItemsProcessed(state.iterations() * kCalls);
}

} // namespace

// Real time is measured because much of a call is waiting for the service, which the processor
// time of this thread would not show. An iteration is 1000 calls, so 250 ms per iteration means
// 0.25 ms per call.
BENCHMARK(BM_NetLayerCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCurlCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
