/*
 * Hashes bytes with SHA-256, in pieces or in one call, and computes HMAC-SHA1 of a message.
 */
#pragma once

#include <array>
#include <memory>

#include "base/bytes.hpp"

struct evp_md_ctx_st;

namespace kestrune {

using Sha256Digest = std::array<std::byte, 32>;

/// SHA-256 of data that arrives in pieces.
class Sha256 {
public:
    Sha256();
    void update(ByteSpan bytes);
    // Call it once, after the last `update`; the context is finalised.
    Sha256Digest finish();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

Sha256Digest sha256(ByteSpan bytes);

std::array<std::byte, 20> hmac_sha1(ByteSpan key, ByteSpan message);

}  // namespace kestrune
