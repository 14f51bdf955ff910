/*
 * Checks the word-at-a-time byte tests and the 64-byte block masks against plain byte loops. Eight
 * bytes are loaded as one word in which byte i is lane i, at bits 8i to 8i + 7, and the flags are
 * read by that numbering. Below must be exact in each lane, while BelowFlags and NoDigitFlags are
 * held only to their lowest flag.
 */
#include "conversion/swar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "conversion/byte_masks.h"

namespace velkor {
namespace {

std::uint64_t WordOf(const unsigned char (&bytes)[8]) {
    char text[8];
    std::memcpy(text, bytes, 8);
    return swar::Load(text);
}

// Every byte value in every lane, beside neighbours that are below and not
// below n: Below flags exactly the bytes below n, BelowFlags at least finds
// the first, and Gather puts lane i's flag at bit i.
TEST(SwarTest, ByteTestsHoldForEveryByteValueInEveryLane) {
    // Takes each n from 1 to 0x22, then 49, 64 and so on by 15 up to 124.
    for (unsigned n = 1; n <= 0x80; n += (n < 0x22 ? 1 : 15)) {
        for (unsigned value = 0; value < 256; ++value) {
            for (int lane = 0; lane < 8; ++lane) {
                for (const unsigned char filler : {0x00, 0x7F, 0xFF, 0x20}) {
                    unsigned char bytes[8];
                    std::memset(bytes, filler, 8);
                    bytes[lane] = static_cast<unsigned char>(value);
                    const std::uint64_t word = WordOf(bytes);
                    std::uint64_t expected = 0;
                    int first = 8;
                    for (int i = 0; i < 8; ++i) {
                        if (bytes[i] < n) {
                            expected |= std::uint64_t{0x80} << (8 * i);
                            first = std::min(first, i);
                        }
                    }
                    ASSERT_EQ(swar::Below(word, n), expected) << n << " " << value << " " << lane;
                    const std::uint64_t flags = swar::BelowFlags(word, n);
                    // Only the lowest flag is compared, and 8 means that no byte lies below n.
                    ASSERT_EQ(flags == 0 ? 8 : std::countr_zero(flags) / 8, first) << n << " " << value;
                    std::uint64_t gathered = 0;
                    for (int i = 0; i < 8; ++i) gathered |= std::uint64_t{bytes[i] < n} << i;
                    ASSERT_EQ(swar::Gather(expected), gathered);
                }
            }
        }
    }
}

TEST(SwarTest, DigitsAreFoundAndValuedUpToTheFirstOtherByte) {
    std::mt19937_64 random(5);
    for (unsigned value = 0; value < 256; ++value) {
        // The word holds count digits, then the byte under test, then random bytes that must not
        // matter.
        for (int count = 0; count < 8; ++count) {
            unsigned char bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(random());
            std::uint64_t digits = 0;
            for (int i = 0; i < count; ++i) {
                bytes[i] = static_cast<unsigned char>('0' + random() % 10);
                digits = digits * 10 + (bytes[i] - '0');
            }
            bytes[count] = static_cast<unsigned char>(value);
            const std::uint64_t word = WordOf(bytes);
            const std::uint64_t flags = swar::NoDigitFlags(word);
            const bool digit = value >= '0' && value <= '9';
            if (!digit) {
                ASSERT_NE(flags, 0u);
                ASSERT_EQ(std::countr_zero(flags) / 8, count) << value;
            } else {
                // The byte under test is itself a digit here, so the first flag, if there is one,
                // belongs to a random byte after it.
                ASSERT_TRUE(flags == 0 || std::countr_zero(flags) / 8 > count) << value;
            }
            if (count > 0) {
                // Taking '0' from each byte and shifting left drops the tested and random bytes
                // and leaves zero lanes in front, which read as leading zeros: for "123" the shift
                // is 40 bits and the value 123. Borrows from the dropped bytes run upwards and
                // reach only bytes that are dropped too. A count of 0 would shift by 64, which C++
                // does not define, hence the condition above.
                const std::uint64_t lanes = (word - 0x3030303030303030ULL) << (8 * (8 - count));
                ASSERT_EQ(swar::EightDigitsValue(lanes), digits);
            }
        }
    }
}

// Every variant of the block masks this build has, against the byte loop,
// on blocks of the bytes that matter and others.
TEST(SwarTest, EveryVariantOfTheBlockMasksGivesTheByteLoopsBits) {
    // 12 is the number of bytes in the literal; the NUL is added on its own, making 13 to pick
    // from.
    const std::string alphabet = std::string("\",\r\n \t\x01x9.\x80\xFF", 12) + std::string(1, '\0');
    std::mt19937 random(11);
    const auto same = [](const byte_masks::BlockMasks& a, const byte_masks::BlockMasks& b) {
        return a.quote == b.quote && a.comma == b.comma && a.blank == b.blank && a.lineEnd == b.lineEnd;
    };
    for (int round = 0; round < 20000; ++round) {
        char block[64];
        for (char& c : block) c = alphabet[random() % alphabet.size()];
        const byte_masks::BlockMasks expected = byte_masks::MasksOfBytes(block);
        ASSERT_TRUE(same(byte_masks::MasksOfWords(block), expected)) << round;
#if defined(VELKOR_BYTE_MASKS_SSE2)
        ASSERT_TRUE(same(byte_masks::MasksOfSse2(block), expected)) << round;
#endif
        ASSERT_TRUE(same(byte_masks::MasksOf(block), expected)) << round;
    }
}

}  // namespace
}  // namespace velkor
