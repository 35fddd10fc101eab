/*
 * Performs HTTPS requests with libcurl on the caller's thread. `http_exchange` prepares a
 * `Transfer` and drives it until the final response head is in; `HttpResponse::read` drives the
 * same transfer further, whenever it has no bytes waiting. The callbacks run inside
 * `curl_multi_perform` and leave their results in the `Transfer`, which the response then owns.
 * Between calls nothing is driven, so a slow reader holds the download back. An unsuccessful
 * status is still a response to `http_exchange`, but an error to `http_fetch`.
 */
#include "infra/http/http.hpp"

#include <curl/curl.h>

#include "base/environment.hpp"
#include "base/function.hpp"
#include "base/text.hpp"
#include "base/time.hpp"

namespace kestrune {

/// libcurl pushes what it receives; its multi interface lets the reader pull instead.
struct HttpResponse::Transfer {
    // The address as requested; after redirects `describe_status` names it beside the final one.
    std::string url;
    HttpTimeouts timeouts;
    bool follows_redirects = false;

    bool has_head = false;
    // Body bytes that have arrived but have not been handed to the reader.
    std::string received;
    // Empty while the transfer runs. Once set, to success or to an error, `run_until` no longer
    // drives the transfer.
    std::optional<Result<>> outcome;

    char error_text[CURL_ERROR_SIZE] = {};
    // libcurl keeps a pointer to this list instead of a copy. Members are destroyed in reverse
    // order, so declaring it before `easy` keeps it alive until the handle is gone.
    Owned<curl_slist, curl_slist_free_all> headers;
    Owned<CURLM, curl_multi_cleanup> multi{curl_multi_init()};
    Owned<CURL, curl_easy_cleanup> easy{curl_easy_init()};

    // The easy handle has to leave the multi handle before either is cleaned up.
    ~Transfer() { curl_multi_remove_handle(multi.get(), easy.get()); }

    template <class T>
    T info(CURLINFO what) const {
        // Stays zero or null if libcurl cannot answer. `T` must be the type that libcurl writes
        // for `what`, as the call does not check it.
        T value{};
        curl_easy_getinfo(easy.get(), what, &value);
        return value;
    }

    template <class T>
    void set(CURLoption option, T value) {
        // The call is variadic and converts nothing, so `T` must be exactly what the option
        // expects; hence the `1L`, `long{...}` and `curl_off_t` arguments below.
        curl_easy_setopt(easy.get(), option, value);
    }
};

namespace {

using Transfer = HttpResponse::Transfer;

constexpr long max_redirects = 5;
constexpr long piece_size = 64 << 10;
constexpr std::size_t max_text_size = std::size_t{10} << 20;
// The longest sleep between two looks at the idle time-out.
constexpr int poll_milliseconds = 100;

// Header lines come one at a time, and the blank one ends a head. Returning anything but `size`
// would make libcurl abort the transfer.
std::size_t on_header_line(char* line, std::size_t, std::size_t size, Transfer* transfer) {
    if (trim({line, size}).empty()) {
        const auto status = transfer->info<long>(CURLINFO_RESPONSE_CODE);
        // A 100 is followed by the real head, and a 302 to a GET by that of the new address. A 304
        // has no successor, so the flag stays down and the end of the transfer settles it.
        const bool another_head_follows = status < 200 || (status / 100 == 3 && transfer->follows_redirects);
        transfer->has_head |= !another_head_follows;
    }
    return size;
}

std::size_t on_body_bytes(char* bytes, std::size_t, std::size_t size, Transfer* transfer) {
    // Body bytes prove that the final head is complete, even where the status looked like a
    // redirect.
    transfer->has_head = true;
    transfer->received.append(bytes, size);
    return size;
}

Result<> set_headers(Transfer& transfer, const std::vector<HttpHeader>& headers) {
    // An empty "Expect" keeps libcurl from asking for leave before it sends a large body.
    transfer.headers.reset(curl_slist_append(nullptr, "Expect:"));
    for (const auto& [name, value] : headers) {
        // A line break in a value would start a header of its own, and a null byte would cut it
        // short. The length of 3 is given because the literal itself contains a null.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != value.npos) {
            return fail("invalid character in the {} header", name);
        }
        curl_slist_append(transfer.headers.get(), fmt::format("{}: {}", name, value).c_str());
    }
    transfer.set(CURLOPT_HTTPHEADER, transfer.headers.get());
    return {};
}

void set_address(Transfer& transfer, const HttpRequest& request) {
    // Applies to the first address and to redirects alike, so a redirect to plain HTTP fails.
    const auto* protocols = "https";
    transfer.set(CURLOPT_URL, request.url.c_str());
    transfer.set(CURLOPT_PATH_AS_IS, 1L);
    transfer.set(CURLOPT_PROTOCOLS_STR, protocols);
    transfer.set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    transfer.set(CURLOPT_FOLLOWLOCATION, long{transfer.follows_redirects});
    transfer.set(CURLOPT_MAXREDIRS, max_redirects);
    if (const auto bundle = environment_variable("SSL_CERT_FILE")) transfer.set(CURLOPT_CAINFO, bundle->c_str());
}

// Setting the post fields turns the request into a POST, and a PUT then replaces just the verb.
// The size is passed separately, so the body may contain null bytes. libcurl does not copy the
// body: `request` must outlive its sending.
void set_body(Transfer& transfer, const HttpRequest& request) {
    if (request.method == HttpMethod::Get) return;
    transfer.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // Given a null pointer, libcurl would send the standard input.
    transfer.set(CURLOPT_POSTFIELDS, request.body.empty() ? "" : as_text(request.body).data());
    if (request.method == HttpMethod::Put) transfer.set(CURLOPT_CUSTOMREQUEST, "PUT");
}

Result<std::unique_ptr<Transfer>> start_transfer(const HttpRequest& request) {
    // Runs once for the whole program, at the first request; a failure is remembered and fails
    // later requests too.
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialized != CURLE_OK) return fail("{}", curl_easy_strerror(initialized));

    auto transfer = std::make_unique<Transfer>();
    if (!transfer->easy || !transfer->multi) return fail("{}", curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    transfer->url = request.url;
    transfer->timeouts = request.timeouts;
    // For other methods a 3xx status goes to the caller as the final response.
    transfer->follows_redirects = request.method == HttpMethod::Get;

    TRY(set_headers(*transfer, request.headers));
    set_address(*transfer, request);
    set_body(*transfer, request);
    transfer->set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    transfer->set(CURLOPT_USERAGENT, "molvar-kestrune");
    transfer->set(CURLOPT_NOSIGNAL, 1L);
    transfer->set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    transfer->set(CURLOPT_BUFFERSIZE, piece_size);
    transfer->set(CURLOPT_ERRORBUFFER, transfer->error_text);
    // Otherwise a proxy's own "200" to CONNECT would reach `on_header_line` and pass for the
    // server's head.
    transfer->set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    transfer->set(CURLOPT_HEADERFUNCTION, &on_header_line);
    // The `Transfer` lives on the heap, so this address stays valid when its `unique_ptr` is moved
    // into the response.
    transfer->set(CURLOPT_HEADERDATA, transfer.get());
    transfer->set(CURLOPT_WRITEFUNCTION, &on_body_bytes);
    transfer->set(CURLOPT_WRITEDATA, transfer.get());
    // Queues the transfer; nothing is sent until `advance` first runs.
    curl_multi_add_handle(transfer->multi.get(), transfer->easy.get());
    return transfer;
}

/// Moves what can be moved without waiting, and records the outcome when the transfer ends.
void advance(Transfer& transfer) {
    int count = 0;
    if (const auto code = curl_multi_perform(transfer.multi.get(), &count); code != CURLM_OK) {
        transfer.outcome.emplace(fail("{}", curl_multi_strerror(code)));
    } else if (const auto* message = curl_multi_info_read(transfer.multi.get(), &count)) {
        const auto result = message->data.result;
        const char* reason = *transfer.error_text ? transfer.error_text : curl_easy_strerror(result);
        transfer.outcome.emplace(result == CURLE_OK ? Result<>() : fail("{}", reason));
    }
}

// Counts both directions, heads included, so a long upload is movement as much as a download is.
curl_off_t bytes_moved(const Transfer& transfer) {
    return transfer.info<long>(CURLINFO_REQUEST_SIZE) + transfer.info<curl_off_t>(CURLINFO_SIZE_UPLOAD_T) +
           transfer.info<long>(CURLINFO_HEADER_SIZE) + transfer.info<curl_off_t>(CURLINFO_SIZE_DOWNLOAD_T);
}

/// Runs the transfer until `has_enough` or until it has an outcome.
void run_until(Transfer& transfer, FunctionRef<bool()> has_enough) {
    auto moved = bytes_moved(transfer);
    auto last_movement = Clock::now();
    while (!transfer.outcome) {
        advance(transfer);
        if (transfer.outcome || has_enough()) return;

        // Until the request is sent, it is the connect time-out that counts.
        const auto moved_now = bytes_moved(transfer);
        // Any change restarts the idle clock: with a limit of 30 seconds, a server that sends a
        // byte every 20 does not time out.
        if (std::exchange(moved, moved_now) != moved_now || moved_now == 0) last_movement = Clock::now();
        if (Clock::now() - last_movement > transfer.timeouts.idle) {
            transfer.outcome.emplace(fail("timed out waiting for the server"));
            return;
        }
        // Returns early when a socket is ready, so the wait does not slow down a busy transfer.
        curl_multi_poll(transfer.multi.get(), nullptr, 0, poll_milliseconds, nullptr);
    }
}

}  // namespace

// Defined here and not in the header, because destroying the `unique_ptr` needs the complete
// `Transfer`.
HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const { return static_cast<int>(transfer_->info<long>(CURLINFO_RESPONSE_CODE)); }

std::string HttpResponse::describe_status() const {
    if (transfer_->info<long>(CURLINFO_REDIRECT_COUNT) == 0) {
        return fmt::format("{}: status code {}", transfer_->url, status());
    }
    return fmt::format("{}: status code {} (redirected from {})", transfer_->info<const char*>(CURLINFO_EFFECTIVE_URL),
                       status(), transfer_->url);
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
    const auto length = transfer_->info<curl_off_t>(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
    // libcurl reports -1 when the server gave no length.
    if (length < 0) return std::nullopt;
    return length;
}

// An empty span means the body has ended. The bytes lie in `piece_`, so they are valid until the
// next read. Bytes received before a failure are handed out first, and the error follows on a
// later call.
Result<ByteSpan> HttpResponse::read() {
    auto& transfer = *transfer_;
    if (transfer.received.empty()) run_until(transfer, [&] { return !transfer.received.empty(); });
    // `run_until` came back without bytes, so there is an outcome to look at.
    if (transfer.received.empty()) TRY(*transfer.outcome);

    // Swapping lets the two strings reuse each other's memory instead of copying the piece.
    std::swap(piece_, transfer.received);
    transfer.received.clear();
    return as_bytes(piece_);
}

Result<std::string> HttpResponse::read_text() {
    std::string text;
    for (;;) {
        const auto piece = TRY(read());
        // Converted once the text is whole, since a piece may end in the middle of a UTF-8
        // character.
        if (piece.empty()) return utf8_lossy(text);
        text += as_text(piece);
        if (text.size() > max_text_size) return fail("response too large");
    }
}

Result<HttpResponse> http_exchange(const HttpRequest& request) {
    auto transfer = TRY(start_transfer(request));
    run_until(*transfer, [&] { return transfer->has_head; });
    // A transfer can succeed without raising the flag, for example with a 304 and no body, and is
    // then still a valid response.
    if (!transfer->has_head) TRY(*transfer->outcome);
    return HttpResponse(std::move(transfer));
}

Result<HttpResponse> http_fetch(const HttpRequest& request) {
    auto response = TRY(http_exchange(request));
    if (!response.is_success()) return fail("{}", response.describe_status());
    return response;
}

}  // namespace kestrune
