#include "core/StoredPassword.h"

#include "core/QXReport.h"
#include "platform/paths.h"
#include "platform/secret.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kMarker = "{QXP1}";
constexpr int kScrambleShift = 7;
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

using Bytes = std::vector<unsigned char>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<Bytes> userKey() {
    auto key = platform::LoadOrCreateSecret(PasswordKeyPath(), kKeySize);
    if (!key) QXReport::error("StoredPassword: the key file '%s' cannot be read or made.\n", PasswordKeyPath().c_str());
    return key;
}

std::string base64(const Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<Bytes> unbase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size; // the padding decodes as zeros
    out.resize(size);
    return out;
}

// Encrypts or decrypts; for decryption the tag is checked. Empty on any failure.
std::optional<Bytes> gcm(bool encrypt, const Bytes& key, const unsigned char* nonce, std::string_view label,
                         const unsigned char* in, std::size_t size, unsigned char* tag) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    const auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    Bytes out(size + 16);
    int n = 0, total = 0;
    bool ok = init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              init(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
              update(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(label.data()),
                     static_cast<int>(label.size())) == 1 &&
              update(ctx.get(), out.data(), &n, in, static_cast<int>(size)) == 1;
    total = n;
    if (ok && encrypt) {
        ok = EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &n) == 1 &&
             EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    } else if (ok) {
        ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
             EVP_DecryptFinal_ex(ctx.get(), out.data() + total, &n) == 1;
    }
    if (!ok) return std::nullopt;
    out.resize(static_cast<std::size_t>(total + n));
    return out;
}

} // namespace

std::string PasswordKeyPath() { return platform::ConfigDir() + "/password.key"; }

bool IsProtectedPassword(std::string_view stored) { return stored.substr(0, kMarker.size()) == kMarker; }

std::string ProtectPassword(std::string_view password, std::string_view label) {
    const auto key = userKey();
    if (!key) return {};
    Bytes blob(kNonceSize);
    if (RAND_bytes(blob.data(), static_cast<int>(kNonceSize)) != 1) return {};
    unsigned char tag[kTagSize];
    const auto cipher = gcm(true, *key, blob.data(), label, reinterpret_cast<const unsigned char*>(password.data()),
                            password.size(), tag);
    if (!cipher) return {};
    blob.insert(blob.end(), cipher->begin(), cipher->end());
    blob.insert(blob.end(), tag, tag + kTagSize);
    return std::string(kMarker) + base64(blob);
}

std::string RevealPassword(std::string_view stored, std::string_view label) {
    if (!IsProtectedPassword(stored)) {
        std::string text(stored);
        UnscrambleText(text.data());
        return text;
    }
    const auto blob = unbase64(stored.substr(kMarker.size()));
    const auto key = userKey();
    std::optional<Bytes> plain;
    if (blob && key && blob->size() >= kNonceSize + kTagSize) {
        Bytes tag(blob->end() - kTagSize, blob->end());
        plain = gcm(false, *key, blob->data(), label, blob->data() + kNonceSize, blob->size() - kNonceSize - kTagSize,
                    tag.data());
    }
    if (!plain) {
        QXReport::warning("StoredPassword: the stored '%.*s' does not open with this user's key; it is ignored.\n",
                          static_cast<int>(label.size()), label.data());
        return {};
    }
    return std::string(plain->begin(), plain->end());
}

void ScrambleText(char* text) {
    for (; text && *text; ++text) {
        int c = static_cast<unsigned char>(*text);
        if (c < 32 || c > 126) continue;
        c += kScrambleShift;
        if (c >= 128) c -= 95;
        *text = static_cast<char>(c);
    }
}

void UnscrambleText(char* text) {
    for (; text && *text; ++text) {
        int c = static_cast<unsigned char>(*text);
        if (c < 32 || c > 127) continue;
        c -= kScrambleShift;
        if (c < 32) c += 95;
        *text = static_cast<char>(c);
    }
}
