#pragma once

/// The cipher of the profile LUT payloads: Blowfish in CBC mode with a zero initial vector and
/// PKCS#7-style padding. An object carries one chain per direction across its calls, so that
/// consecutive payloads enciphered with one object chain on from each other.

#include <openssl/blowfish.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvanta {

class BlowfishCipher {
public:
    static constexpr std::size_t block_size = 8;
    static constexpr int rounds = 16;

    /// Runs the key schedule; an empty key counts as the one zero byte.
    explicit BlowfishCipher(std::span<const std::uint8_t> key);

    /// Pads `plain` with 1 to 8 bytes and enciphers it, continuing the encryption chain.
    void encrypt(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& out);
    /// Deciphers whole blocks, continuing the decryption chain, and removes the padding. A
    /// trailing partial block is ignored; a padding count outside 1..8 or longer than the text
    /// gives an empty output. Nothing is read or erased outside the buffers.
    void decrypt(std::span<const std::uint8_t> cipher, std::vector<std::uint8_t>& out);

    /// The block function alone, for the published test vectors.
    void encrypt_block(const std::uint8_t in[block_size], std::uint8_t out[block_size]) const;

private:
    using Block = std::array<std::uint8_t, block_size>;

    BF_KEY schedule{};
    Block encryption_chain{};  ///< starts as the zero initial vector
    Block decryption_chain{};
};

}  // namespace korvanta
