/*
 * Runs both digests through OpenSSL. A `Sha256` owns one context, which the constructor starts,
 * `update` feeds and `finish` closes; `sha256` takes those steps for a single span.
 */
#include "base/digest.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace kestrune {

Sha256::Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    // The member is already built here, so throwing still frees a context that failed to start.
    if (!context_ || !EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr)) throw std::bad_alloc();
}

void Sha256::update(ByteSpan bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    EVP_DigestFinal_ex(context_.get(), reinterpret_cast<unsigned char*>(digest.data()), nullptr);
    return digest;
}

Sha256Digest sha256(ByteSpan bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

std::array<std::byte, 20> hmac_sha1(ByteSpan key, ByteSpan message) {
    std::array<std::byte, 20> digest{};
    // The key's length is passed as an int and must fit one.
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), reinterpret_cast<unsigned char*>(digest.data()), nullptr);
    return digest;
}

}  // namespace kestrune
