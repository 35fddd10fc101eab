#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"

// A blocking client for worker threads, over HTTPS alone, also after a redirect. Certificates are always verified,
// against SSL_CERT_FILE when that is set.

namespace kestrune {

enum class HttpMethod { Get, Post, Put };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpTimeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    /// How long an open connection may stay silent. A transfer that keeps moving has no limit.
    std::chrono::milliseconds idle = std::chrono::seconds(30);
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<HttpHeader> headers;
    /// Borrowed until the response is gone.
    ByteSpan body;
    HttpTimeouts timeouts;
};

/// A reply whose head has arrived. The body is fetched as it is read.
class HttpResponse {
public:
    struct Transfer;
    explicit HttpResponse(std::unique_ptr<Transfer> transfer);
    HttpResponse(HttpResponse&&) noexcept;
    ~HttpResponse();

    int status() const;
    bool is_success() const { return status() >= 200 && status() < 300; }
    /// "URL: status code 404", with the first address too when a redirect led there.
    std::string describe_status() const;
    std::optional<std::uint64_t> content_length() const;

    /// The next piece of the body, valid until the next call and empty at the end. What arrived before a connection
    /// broke is handed out before the error.
    Result<ByteSpan> read();
    /// The rest of a body of at most 10 MiB, with invalid UTF-8 replaced.
    Result<std::string> read_text();

private:
    std::unique_ptr<Transfer> transfer_;
    std::string piece_;
};

/// Succeeds with any status. Only a GET follows redirects, and its "Authorization" stays with the first host.
Result<HttpResponse> http_exchange(const HttpRequest& request);

/// The same, but a status outside 200 to 299 fails with `describe_status`.
Result<HttpResponse> http_fetch(const HttpRequest& request);

}  // namespace kestrune
