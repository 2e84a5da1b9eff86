// The LUT payload cipher: the first byte gives the key's length (up to Blowfish's 56 bytes),
// then the key, then a text deciphered as a payload. A text enciphered and deciphered again
// must come back unchanged.

#include "korvanta/user/blowfish_cipher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t key_size = std::min<std::size_t>(data[0] % 57, size - 1);
    const std::span<const std::uint8_t> key(data + 1, key_size);
    const std::span<const std::uint8_t> text(data + 1 + key_size, size - 1 - key_size);

    std::vector<std::uint8_t> plain;
    korvanta::BlowfishCipher(key).decrypt(text, plain);

    std::vector<std::uint8_t> enciphered, again;
    korvanta::BlowfishCipher(key).encrypt(text, enciphered);
    korvanta::BlowfishCipher(key).decrypt(enciphered, again);
    if (!std::equal(again.begin(), again.end(), text.begin(), text.end())) std::abort();
    return 0;
}
