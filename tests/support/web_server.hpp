#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/function.hpp"

namespace kestrune::test {

struct WebRequest {
    std::string method;
    /// Path and query as they were sent.
    std::string target;
    std::map<std::string, std::string> headers;
    std::string body;
};

struct WebReply {
    std::string body;
    int status = 200;
    std::map<std::string, std::string> headers;
    /// Announces the whole body, sends only so many bytes of it and then closes the connection.
    std::optional<std::size_t> cut_after;
    /// Where it would close the connection, it falls silent instead.
    bool stalls = false;
    bool announces_length = true;
};

inline WebReply redirect_to(std::string url) { return {.status = 302, .headers = {{"Location", std::move(url)}}}; }

/// A scripted HTTPS server on loopback, whose certificate is made for this process and trusted through SSL_CERT_FILE.
/// Besides "localhost" it answers as the storage bucket "reports.oss-test-1.localhost".
class WebServer {
public:
    WebServer();
    ~WebServer();

    /// "localhost:PORT"
    std::string host() const;
    std::string url(const std::string& path) const { return "https://" + host() + path; }

    /// Requests for a decoded path get these replies in turn, the last one for good. Any other path gets a 404.
    void on(const std::string& path, std::vector<WebReply> replies);
    void serve(const std::string& path, std::string body) { on(path, {WebReply{std::move(body)}}); }

    /// What has arrived since the last call.
    std::vector<WebRequest> take_requests();
    std::vector<std::string> take_targets();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

/// Nothing listens there.
inline constexpr const char* refusing_host = "localhost:1";

/// Plays the frame loop for a worker: calls `step` until it says that it is done, and throws if it never does.
void poll_until(FunctionRef<bool()> step);

}  // namespace kestrune::test
