#pragma once
// The ciphers the client needs, over the system's crypto library: Blowfish in 64-bit cipher
// feedback (the game stream), AES-256-GCM (stored passwords), base64 and random bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class BlowfishKey {
public:
    explicit BlowfishKey(std::span<const std::uint8_t> key);
    ~BlowfishKey();
    BlowfishKey(BlowfishKey&&) noexcept;
    BlowfishKey& operator=(BlowfishKey&&) noexcept;

    // Ciphers count bytes in 64-bit cipher feedback (in and out may be the same); the feedback
    // block and the position 0..7 within it carry the stream from one call to the next.
    void Cfb64(const std::uint8_t* in, std::uint8_t* out, std::size_t count, std::span<std::uint8_t, 8> feedback,
               int& position, bool encrypt) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> schedule_;
};

inline constexpr std::size_t kGcmKeySize = 32, kGcmNonceSize = 12, kGcmTagSize = 16;

// AES-256-GCM with label as the additional data. Sealing writes the tag; opening checks it. Empty
// on any failure (a wrong key or tag included).
std::optional<std::vector<std::uint8_t>> GcmSeal(std::span<const std::uint8_t> key, const std::uint8_t* nonce,
                                                 std::string_view label, std::span<const std::uint8_t> plain,
                                                 std::uint8_t (&tag)[kGcmTagSize]);
std::optional<std::vector<std::uint8_t>> GcmOpen(std::span<const std::uint8_t> key, const std::uint8_t* nonce,
                                                 std::string_view label, std::span<const std::uint8_t> sealed,
                                                 const std::uint8_t (&tag)[kGcmTagSize]);

// Standard base64 with padding; decoding takes whole groups of four only.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

// Bytes from the system's cryptographic random source; false when it gives none.
bool RandomBytes(std::span<std::uint8_t> out);

} // namespace platform
