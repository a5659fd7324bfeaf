/*
 * Turns passwords into the text kept in configuration files and back. A protected value is a
 * marker followed by Base64 of nonce, ciphertext and tag, in that order, and RevealPassword cuts
 * it apart by the same sizes. A value without the marker is taken as the scrambled form. Both
 * directions fetch the user's key from the key file and return an empty string on failure.
 */
#include "core/StoredPassword.h"

#include "core/QXReport.h"
#include "platform/crypto.h"
#include "platform/paths.h"
#include "platform/secret.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr std::string_view kMarker = "{QXP1}";
constexpr int kScrambleShift = 7;
constexpr std::size_t kNonceSize = platform::kGcmNonceSize, kTagSize = platform::kGcmTagSize;

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> userKey() {
    auto key = platform::LoadOrCreateSecret(PasswordKeyPath(), platform::kGcmKeySize);
    if (!key) QXReport::error("StoredPassword: the key file '%s' cannot be read or made.\n", PasswordKeyPath().c_str());
    return key;
}

} // namespace

std::string PasswordKeyPath() { return platform::ConfigDir() + "/password.key"; }

bool IsProtectedPassword(std::string_view stored) { return stored.substr(0, kMarker.size()) == kMarker; }

std::string ProtectPassword(std::string_view password, std::string_view label) {
    const auto key = userKey();
    if (!key) return {};
    // A new random nonce for each call, since GCM must not use one twice under the same key. The
    // same password therefore gives a different result each time.
    Bytes blob(kNonceSize);
    if (!platform::RandomBytes(blob)) return {};
    std::uint8_t tag[kTagSize];
    const auto cipher = platform::GcmSeal(
        *key, blob.data(), label,
        std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), tag);
    if (!cipher) return {};
    blob.insert(blob.end(), cipher->begin(), cipher->end());
    blob.insert(blob.end(), tag, tag + kTagSize);
    return std::string(kMarker) + platform::Base64Encode(blob);
}

std::string RevealPassword(std::string_view stored, std::string_view label) {
    if (!IsProtectedPassword(stored)) {
        std::string text(stored);
        UnscrambleText(text.data());
        return text;
    }
    const auto blob = platform::Base64Decode(stored.substr(kMarker.size()));
    const auto key = userKey();
    std::optional<Bytes> plain;
    // The size is checked before the tag and nonce are cut out. Equality is allowed because an
    // empty password has no ciphertext.
    if (blob && key && blob->size() >= kNonceSize + kTagSize) {
        std::uint8_t tag[kTagSize];
        std::copy(blob->end() - kTagSize, blob->end(), tag);
        plain = platform::GcmOpen(*key, blob->data(), label,
                                  std::span(*blob).subspan(kNonceSize, blob->size() - kNonceSize - kTagSize), tag);
    }
    if (!plain) {
        // Names only the label, so the stored value does not reach the log.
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
        // Wraps back into the range: 'z' is 122, becomes 129 and ends as 34.
        if (c >= 128) c -= 95;
        *text = static_cast<char>(c);
    }
}

void UnscrambleText(char* text) {
    for (; text && *text; ++text) {
        int c = static_cast<unsigned char>(*text);
        // Goes up to 127, one more than in ScrambleText, because 'x' (120) scrambles to 127. Going
        // back, 34 becomes 27 and then 122, which is 'z'.
        if (c < 32 || c > 127) continue;
        c -= kScrambleShift;
        if (c < 32) c += 95;
        *text = static_cast<char>(c);
    }
}
