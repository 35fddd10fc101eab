/*
 * Runs http_fetch against local test servers and checks both what arrives at the server and what
 * comes back. A test registers answers by path, makes requests through outcome(), which folds body
 * and error into one string, and then takes the recorded requests to see what was really sent.
 */
#include "infra/http/http.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/files.hpp"
#include "support/web_server.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

/// The body, or the error behind "error: ".
std::string outcome(const HttpRequest& request) {
    // Reading the body can fail after the headers came through, so it is chained to the fetch and
    // both kinds of failure end in the same text.
    const auto text = http_fetch(request).and_then([](HttpResponse response) { return response.read_text(); });
    return text ? *text : "error: " + text.error().message;
}

TEST(Http, SendsAndReceivesLargeBodiesWhole) {
    test::WebServer server;
    std::string large(3 << 20, ' ');
    // A period of 127 never lines up with blocks of a power of two, so a lost or swapped block
    // changes the content.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i % 127);
    server.serve("/echo", large);

    // Compared as a bool so that a mismatch does not print 3 MiB.
    EXPECT_TRUE(outcome({.method = HttpMethod::Put, .url = server.url("/echo"), .body = as_bytes(large)}) == large);
    const auto request = server.take_requests().at(0);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_TRUE(request.body == large);
}

TEST(Http, EveryWayOfFailingGivesItsOwnError) {
    test::WebServer server;
    server.on("/cut", {{.body = "0123456789", .cut_after = 4}});
    // Nothing is served at /gone, so following this ends in the 404, whose message names both
    // addresses.
    server.on("/moved", {test::redirect_to("/gone")});
    server.on("/loop", {test::redirect_to("/loop")});
    server.on("/downgrade", {test::redirect_to("http://" + server.host() + "/")});
    server.serve("/huge", std::string(11 << 20, 'x'));

    const std::pair<std::string, std::string> cases[] = {
        {fmt::format("https://{}/", test::refusing_host), "connect"},
        {replace_all(server.url("/"), "localhost", "127.0.0.1"), "certificate"},
        {server.url("/cut"), "6 bytes remaining"},
        {server.url("/moved"),
         server.url("/gone") + ": status code 404 (redirected from " + server.url("/moved") + ")"},
        {server.url("/loop"), "redirects"},
        {server.url("/downgrade"), "\"http\" not supported"},
        {"http://" + server.host(), "\"http\" not supported"},
        {server.url("/huge"), "response too large"},
    };
    for (const auto& [url, error] : cases) EXPECT_THAT(outcome({.url = url}), HasSubstr(error)) << url;

    // The connection stays open but silent after 4 bytes, so only the idle limit can end the wait.
    server.on("/stall", {{.body = "0123456789", .cut_after = 4, .stalls = true}});
    EXPECT_THAT(outcome({.url = server.url("/stall"), .timeouts = {.idle = 50ms}}), HasSubstr("timed out"));
    EXPECT_THAT(outcome({.url = "file:///etc/passwd"}), HasSubstr("not supported"));
}

TEST(Http, AHeaderCannotBeForgedNorCarriedToAnotherHost) {
    test::WebServer server;
    test::WebServer other;
    server.on("/", {test::redirect_to(other.url("/file"))});
    other.serve("/file", "content");

    EXPECT_EQ(outcome({.url = server.url("/"), .headers = {{"Authorization", "secret\r\nX-Admin: 1"}}}),
              "error: invalid character in the Authorization header");
    // The line break in the header value is refused before anything is sent, so the server has
    // seen no request.
    EXPECT_THAT(server.take_targets(), testing::IsEmpty());

    EXPECT_EQ(outcome({.url = server.url("/"), .headers = {{"Authorization", "secret"}}}), "content");
    EXPECT_TRUE(server.take_requests().at(0).headers.contains("Authorization"));
    // The redirect is followed to the second server, but the credentials stay with the first.
    EXPECT_FALSE(other.take_requests().at(0).headers.contains("Authorization"));

    // A POST is not repeated at the new address; the redirect itself becomes the error.
    EXPECT_THAT(outcome({.method = HttpMethod::Post, .url = server.url("/")}), HasSubstr("status code 302"));
}

}  // namespace
}  // namespace kestrune
