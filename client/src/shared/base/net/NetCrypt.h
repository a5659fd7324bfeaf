#pragma once
// The game stage of outgoing traffic: Blowfish in 64-bit cipher-feedback mode with one of 25 keys.
#include <cstdint>

class NetCrypt {
public:
    // Selector not 0: the feedback block comes from the first table, else from the second. An index
    // of 25 or more is taken modulo 25. The feedback position restarts at 0.
    void Init(std::uint8_t selector, int keyIndex);
    // Enciphers count bytes (source and destination may be the same); feedback and position advance.
    void EncryptOutgoing(const std::uint8_t* source, std::uint8_t* destination, int count);

    int KeyIndex() const { return keyIndex_; }
    // The feedback position 0..7; kept in the upper four bits of its byte.
    int Position() const { return position_ >> 4; }

private:
    std::uint8_t otherBlock_[16] = {}; // the start block of the direction the client does not encipher
    std::uint8_t feedback_[16] = {};
    std::uint8_t position_ = 0;
    std::uint8_t keyIndex_ = 0;
};
