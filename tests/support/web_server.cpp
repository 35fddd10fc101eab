/*
 * Runs a scripted HTTPS server on a thread of its own and keeps what it was asked. A request first
 * passes keep_exchange_raw, then record_and_answer picks its reply under the mutex that on() and
 * take_requests() share, and send() hands the reply to the library after that lock is released.
 * The destructor has to wake stalled replies before it joins the thread.
 */
#include "support/web_server.hpp"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <future>

#include "base/time.hpp"
#include "support/files.hpp"

namespace kestrune::test {
namespace {

// Self-signed: issuer and subject are equal and its own key signs it, so the one PEM file also
// serves clients as the root. The folder is declared before the path that is built from it.
struct Certificate {
    Owned<EVP_PKEY, EVP_PKEY_free> key{EVP_EC_gen("P-256")};
    Owned<X509, X509_free> x509{X509_new()};
    TempDir folder;
    std::string path = folder / "certificate.pem";

    Certificate() {
        constexpr long day = 24 * 60 * 60;
        auto* self = x509.get();
        X509_set_version(self, X509_VERSION_3);
        X509_gmtime_adj(X509_getm_notBefore(self), -day);
        X509_gmtime_adj(X509_getm_notAfter(self), day);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(self), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("loopback"), -1, -1, 0);
        X509_set_issuer_name(self, X509_get_subject_name(self));
        X509_set_pubkey(self, key.get());
        // Clients match the host against these names; the common name "loopback" is not one of
        // them.
        const Owned<X509_EXTENSION, X509_EXTENSION_free> names(X509V3_EXT_conf_nid(
            nullptr, nullptr, NID_subject_alt_name, "DNS:localhost,DNS:reports.oss-test-1.localhost"));
        X509_add_ext(self, names.get(), -1);
        X509_sign(self, key.get(), EVP_sha256());

        const Owned<BIO, BIO_free> file(BIO_new_file(path.c_str(), "w"));
        PEM_write_bio_X509(file.get(), self);
        setenv("SSL_CERT_FILE", path.c_str(), 1);
        setenv("no_proxy", "*", 1);
    }
};

// Made once, on first use, so all servers of the process share the file that SSL_CERT_FILE names.
const Certificate& certificate() {
    static const Certificate made;
    return made;
}

constexpr const char* hidden_content_type = "X-Content-Type-As-Sent";

/// Left to itself, the server library would take multipart bodies apart and cut replies to the range asked for.
httplib::Server::HandlerResponse keep_exchange_raw(const httplib::Request& incoming, httplib::Response&) {
    auto& request = const_cast<httplib::Request&>(incoming);
    request.ranges.clear();
    // Under another name the library does not recognise a multipart body; record_and_answer gives
    // the header its name back.
    if (auto header = request.headers.extract("Content-Type")) {
        request.headers.emplace(hidden_content_type, header.mapped());
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void send(const WebReply& reply, httplib::Response& response, std::shared_future<void> stopping) {
    response.status = reply.status;
    response.headers.insert(reply.headers.begin(), reply.headers.end());
    if (reply.body.empty()) return;

    // Copies the reply and the future, since the library calls this after send() has returned.
    const auto write = [reply, stopping](httplib::DataSink& sink) {
        // With a body of 6 bytes and cut_after 2, a length of 6 is announced, 2 bytes go out, and
        // the false returned below ends the connection. cut_after must not exceed the body's size.
        sink.write(reply.body.data(), reply.cut_after.value_or(reply.body.size()));
        if (reply.stalls) stopping.wait();
        if (!reply.announces_length) sink.done();
        return !reply.cut_after;
    };
    if (reply.announces_length) {
        response.set_content_provider(reply.body.size(), "text/plain", [=](auto, auto, auto& to) { return write(to); });
    } else {
        response.set_chunked_content_provider("text/plain", [=](auto, auto& to) { return write(to); });
    }
}

}  // namespace

struct WebServer::Parts {
    httplib::SSLServer server{certificate().x509.get(), certificate().key.get()};
    int port = 0;
    std::thread listener;
    std::promise<void> stop;
    std::shared_future<void> stopping = stop.get_future();

    std::mutex mutex;
    std::map<std::string, std::vector<WebReply>> script;
    std::vector<WebRequest> requests;

    WebReply record_and_answer(const httplib::Request& request) {
        const std::scoped_lock lock(mutex);
        auto& record = requests.emplace_back(WebRequest{request.method, request.target, {}, request.body});
        for (const auto& [name, value] : request.headers) {
            record.headers[name == hidden_content_type ? "Content-Type" : name] = value;
        }

        // An unknown path gets an empty list here, and so a 404.
        auto& replies = script[request.path];
        if (replies.empty()) return {"no such thing", 404};
        auto reply = replies.front();
        // Replies A and B are given as A, B, B and so on.
        if (replies.size() > 1) replies.erase(replies.begin());
        return reply;
    }
};

WebServer::WebServer() : parts_(std::make_unique<Parts>()) {
    auto& server = parts_->server;
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        send(parts_->record_and_answer(request), response, parts_->stopping);
    };
    server.set_pre_routing_handler(keep_exchange_raw).set_tcp_nodelay(true);
    server.Get(".*", answer).Post(".*", answer).Put(".*", answer);
    // Binding before the thread starts makes the port known to host() at once.
    parts_->port = server.bind_to_any_port("127.0.0.1");
    parts_->listener = std::thread([&server] { server.listen_after_bind(); });
    poll_until([&] { return server.is_running(); });
}

WebServer::~WebServer() {
    // First, because a stalled reply waits for this and would otherwise hold up the join.
    parts_->stop.set_value();
    parts_->server.stop();
    parts_->listener.join();
}

std::string WebServer::host() const { return "localhost:" + std::to_string(parts_->port); }

void WebServer::on(const std::string& path, std::vector<WebReply> replies) {
    const std::scoped_lock lock(parts_->mutex);
    parts_->script[path] = std::move(replies);
}

std::vector<WebRequest> WebServer::take_requests() {
    const std::scoped_lock lock(parts_->mutex);
    return std::exchange(parts_->requests, {});
}

std::vector<std::string> WebServer::take_targets() {
    std::vector<std::string> targets;
    for (auto& request : take_requests()) targets.push_back(std::move(request.target));
    return targets;
}

void poll_until(FunctionRef<bool()> step) {
    // The step runs at least once, on the calling thread.
    for (const auto give_up = Clock::now() + std::chrono::minutes(1); !step(); std::this_thread::yield()) {
        if (Clock::now() > give_up) throw std::runtime_error("the worker never finished");
    }
}

}  // namespace kestrune::test
