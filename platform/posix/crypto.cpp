/*
 * Wraps OpenSSL for Blowfish in CFB mode, AES-256-GCM, Base64 and random bytes. A Blowfish key
 * expands its schedule once and keeps it, while the caller holds the feedback block and position
 * that change as the stream advances. Sealing and opening share one GCM routine that differs only
 * in its direction and in which way the tag travels. Failures of the GCM, decoding and random
 * calls come back as an empty optional or false.
 */
#include "platform/crypto.h"

// The low-level Blowfish calls take the feedback block and position exactly as the stream keeps
// them, and need no cipher provider at run time; they are deprecated, not removed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <iterator>

namespace platform {

// Defined here so that the class definition needs no OpenSSL type.
struct BlowfishKey::Schedule {
    BF_KEY key;
};

BlowfishKey::BlowfishKey(std::span<const std::uint8_t> key) : schedule_(std::make_unique<Schedule>()) {
    BF_set_key(&schedule_->key, static_cast<int>(key.size()), key.data());
}

// The destructor and the moves are defaulted here, where Schedule is complete, because unique_ptr
// must be able to delete it. A moved-from key has no schedule and must not be used until it is
// assigned again.
BlowfishKey::~BlowfishKey() = default;
BlowfishKey::BlowfishKey(BlowfishKey&&) noexcept = default;
BlowfishKey& BlowfishKey::operator=(BlowfishKey&&) noexcept = default;

// Feedback and position are both read and updated, so a stream may be cut into calls of any
// length. Position is the next byte to use in the 8-byte block: 5 bytes from position 0 leave it
// at 5, and 10 more leave it at (5 + 10) % 8 = 7.
void BlowfishKey::Cfb64(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::span<std::uint8_t, 8> feedback,
                        int& position, bool encrypt) const {
    if (count == 0) return;
    BF_cfb64_encrypt(in, out, static_cast<long>(count), &schedule_->key, feedback.data(), &position,
                     encrypt ? BF_ENCRYPT : BF_DECRYPT);
}

#pragma GCC diagnostic pop

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The tag is written when encrypting and read when decrypting. The label is authenticated but not
// part of the output, so opening needs the same label. GCM needs a fresh nonce for each seal under
// one key.
std::optional<std::vector<std::uint8_t>> gcm(bool encrypt, std::span<const std::uint8_t> key,
                                             const std::uint8_t* nonce, std::string_view label,
                                             std::span<const std::uint8_t> in, std::uint8_t* tag) {
    // OpenSSL takes the key as a bare pointer, so its length has to be checked here.
    if (key.size() != kGcmKeySize) return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    const auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    std::vector<std::uint8_t> out(in.size() + 16);
    int n = 0, total = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. An update with a null output feeds the label in as authenticated data.
    bool ok = init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) == 1 &&
              init(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
              update(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(label.data()),
                     static_cast<int>(label.size())) == 1 &&
              update(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
    // Each update overwrites n, so it now holds the count of the data update, not of the label.
    total = n;
    if (ok && encrypt) {
        ok = EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &n) == 1 &&
             EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, tag) == 1;
    } else if (ok) {
        // The tag must be in place before the final call, which compares it. On a mismatch that
        // call fails and the decrypted bytes are dropped with out.
        ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag) == 1 &&
             EVP_DecryptFinal_ex(ctx.get(), out.data() + total, &n) == 1;
    }
    if (!ok) return std::nullopt;
    out.resize(static_cast<std::size_t>(total + n));
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> GcmSeal(std::span<const std::uint8_t> key, const std::uint8_t* nonce,
                                                 std::string_view label, std::span<const std::uint8_t> plain,
                                                 std::uint8_t (&tag)[kGcmTagSize]) {
    return gcm(true, key, nonce, label, plain, tag);
}

std::optional<std::vector<std::uint8_t>> GcmOpen(std::span<const std::uint8_t> key, const std::uint8_t* nonce,
                                                 std::string_view label, std::span<const std::uint8_t> sealed,
                                                 const std::uint8_t (&tag)[kGcmTagSize]) {
    // The shared routine takes a writable tag because sealing fills it, so the const one is
    // copied.
    std::uint8_t expected[kGcmTagSize];
    std::copy(std::begin(tag), std::end(tag), expected);
    return gcm(false, key, nonce, label, sealed, expected);
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    // Four characters for each three bytes begun: 10 bytes give 4 * (12 / 3) = 16. The zero that
    // EVP_EncodeBlock adds falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    // For "TQ==" the decoder reports 3 bytes, and the two padding signs bring that down to 1.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size; // the padding decodes as zeros
    out.resize(size);
    return out;
}

bool RandomBytes(std::span<std::uint8_t> out) {
    return out.empty() || RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

} // namespace platform
