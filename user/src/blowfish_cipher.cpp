#include "korvanta/user/blowfish_cipher.h"

#include <algorithm>

namespace korvanta {

BlowfishCipher::BlowfishCipher(std::span<const std::uint8_t> key) {
    static constexpr std::uint8_t zero_key[1] = {0};
    if (key.empty()) key = zero_key;
    // Blowfish takes at most 72 key bytes; the schedule repeats shorter keys cyclically.
    BF_set_key(&schedule, static_cast<int>(std::min<std::size_t>(key.size(), 72)), key.data());
}

void BlowfishCipher::encrypt_block(const std::uint8_t in[block_size], std::uint8_t out[block_size]) const {
    // OpenSSL reads and writes the halves most significant byte first, as the payloads do.
    BF_ecb_encrypt(in, out, &schedule, BF_ENCRYPT);
}

void BlowfishCipher::encrypt(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::size_t padding = block_size - plain.size() % block_size;
    std::vector<std::uint8_t> padded(plain.begin(), plain.end());
    padded.insert(padded.end(), padding, static_cast<std::uint8_t>(padding));
    out.resize(padded.size());
    for (std::size_t offset = 0; offset < padded.size(); offset += block_size) {
        std::uint8_t block[block_size];
        for (std::size_t i = 0; i < block_size; ++i) block[i] = padded[offset + i] ^ encryption_chain[i];
        encrypt_block(block, out.data() + offset);
        std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(offset), block_size, encryption_chain.begin());
    }
}

void BlowfishCipher::decrypt(std::span<const std::uint8_t> cipher, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::size_t whole = cipher.size() - cipher.size() % block_size;
    out.resize(whole);
    for (std::size_t offset = 0; offset < whole; offset += block_size) {
        std::uint8_t block[block_size];
        BF_ecb_encrypt(cipher.data() + offset, block, &schedule, BF_DECRYPT);
        for (std::size_t i = 0; i < block_size; ++i) out[offset + i] = block[i] ^ decryption_chain[i];
        std::copy_n(cipher.begin() + static_cast<std::ptrdiff_t>(offset), block_size, decryption_chain.begin());
    }
    if (out.empty()) return;
    const std::size_t padding = out.back();
    if (padding == 0 || padding > block_size || padding > out.size()) {
        out.clear();
        return;
    }
    out.resize(out.size() - padding);
}

}  // namespace korvanta
