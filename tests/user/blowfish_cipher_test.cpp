#include "korvanta/user/blowfish_cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvanta {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string hex_of(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

TEST(BlowfishCipherTest, PublishedVectors) {
    const std::tuple<const char*, const char*, const char*> vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    };
    for (const auto& [key, plain, cipher] : vectors) {
        const BlowfishCipher blowfish(bytes_of(key));
        std::vector<std::uint8_t> out(8);
        blowfish.encrypt_block(bytes_of(plain).data(), out.data());
        EXPECT_EQ(hex_of(out), cipher) << key;
    }
}

TEST(BlowfishCipherTest, PaddingAndEmptyKey) {
    BlowfishCipher cipher({});
    std::vector<std::uint8_t> out;
    cipher.encrypt({}, out);
    EXPECT_EQ(hex_of(out), "B0D4ACB28AA5EBE3");  // eight bytes of 8 under the zero key
    std::vector<std::uint8_t> plain{1};
    BlowfishCipher fresh({});
    fresh.decrypt(out, plain);
    EXPECT_TRUE(plain.empty());

    const std::pair<std::size_t, std::size_t> sizes[] = {{0, 8}, {7, 8}, {8, 16}, {9, 16}};
    for (const auto& [in, expected] : sizes) {
        BlowfishCipher c(std::vector<std::uint8_t>{7});
        c.encrypt(std::vector<std::uint8_t>(in, 0x55), out);
        EXPECT_EQ(out.size(), expected) << in;
    }
    std::vector<std::uint8_t> key(32);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    BlowfishCipher keyed(key);
    keyed.encrypt(std::vector<std::uint8_t>{'a', 'b', 'c'}, out);
    EXPECT_EQ(hex_of(out), "A753FE5ADF02D51D");
}

TEST(BlowfishCipherTest, ChainsRunOnAcrossCalls) {
    const std::vector<std::uint8_t> key{1, 2, 3, 4};
    const std::vector<std::uint8_t> first(20, 'x'), second(13, 'y');
    BlowfishCipher chained(key);
    std::vector<std::uint8_t> a, b, b_fresh;
    chained.encrypt(first, a);
    chained.encrypt(second, b);
    BlowfishCipher(key).encrypt(second, b_fresh);
    EXPECT_NE(b, b_fresh);

    // Deciphered in the same call order, both come back; out of chain, the second does not.
    BlowfishCipher reader(key);
    std::vector<std::uint8_t> out;
    reader.decrypt(a, out);
    EXPECT_EQ(out, first);
    reader.decrypt(b, out);
    EXPECT_EQ(out, second);
    BlowfishCipher fresh_reader(key);
    fresh_reader.decrypt(b, out);
    EXPECT_NE(out, second);
}

TEST(BlowfishCipherTest, MalformedPaddingStaysInsideItsBuffers) {
    const BlowfishCipher block_cipher(std::vector<std::uint8_t>{9});
    // One block whose deciphered last byte is `count`: with the zero initial vector the block
    // is the encipherment of the plain block itself.
    const auto block_ending_in = [&](std::uint8_t count) {
        std::vector<std::uint8_t> plain(8, 0xAA), cipher(8);
        plain.back() = count;
        block_cipher.encrypt_block(plain.data(), cipher.data());
        return cipher;
    };
    const std::pair<std::uint8_t, std::size_t> counts[] = {{0, 0}, {9, 0}, {200, 0}, {255, 0}, {8, 0}, {3, 5}, {1, 7}};
    for (const auto& [count, expected] : counts) {
        std::vector<std::uint8_t> out;
        BlowfishCipher(std::vector<std::uint8_t>{9}).decrypt(block_ending_in(count), out);
        EXPECT_EQ(out.size(), expected) << int(count);
    }
    // A trailing partial block is ignored; the whole blocks before it still decipher.
    std::vector<std::uint8_t> text;
    BlowfishCipher(std::vector<std::uint8_t>{9}).encrypt(std::vector<std::uint8_t>(8, 0), text);
    text.resize(text.size() + 5, 0x11);
    std::vector<std::uint8_t> out;
    BlowfishCipher(std::vector<std::uint8_t>{9}).decrypt(text, out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0));
    BlowfishCipher(std::vector<std::uint8_t>{9}).decrypt(std::vector<std::uint8_t>{0x42}, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace korvanta
