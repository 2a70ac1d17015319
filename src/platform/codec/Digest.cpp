/*
 * Computes digests as raw bytes and can spell bytes out as hexadecimal. The SHA functions share
 * one helper that runs OpenSSL's init, update and final steps; the XXH3 digest is a single call
 * and needs no context.
 */
#include "platform/codec/Digest.hpp"

#include <openssl/evp.h>
#include <xxhash.h>

#include <memory>
#include <stdexcept>

namespace torvane::codec {

Bytes Digest::xxh128(ByteView bytes)
{
    const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so stored digests compare equal across hosts.
    XXH128_canonicalFromHash(&canonical, h);
    const auto* p = reinterpret_cast<const std::uint8_t*>(canonical.digest);
    return Bytes(p, p + sizeof(canonical.digest));
}

namespace {

Bytes digest(const EVP_MD* md, const void* data, std::size_t size)
{
    // The smart pointer frees the context on the throwing path too.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Room for the largest digest OpenSSL has; the final step reports the real length, 20 bytes
    // for SHA-1 or 32 for SHA-256, and the buffer is cut to it.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    // The null test must come first, as the calls after it use the context.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 || EVP_DigestUpdate(ctx.get(), data, size) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1)
        throw std::runtime_error("digest: OpenSSL failed");
    out.resize(length);
    return out;
}

}  // namespace

Bytes Digest::sha1(ByteView bytes) { return digest(EVP_sha1(), bytes.data(), bytes.size()); }
Bytes Digest::sha1(std::string_view text) { return digest(EVP_sha1(), text.data(), text.size()); }
Bytes Digest::sha256(ByteView bytes) { return digest(EVP_sha256(), bytes.data(), bytes.size()); }
Bytes Digest::sha256(std::string_view text) { return digest(EVP_sha256(), text.data(), text.size()); }

std::string Digest::toHex(ByteView bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first, so 0x4F becomes "4f".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace torvane::codec
