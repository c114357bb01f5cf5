// Outside input for the fuzz tests of the parsers: a valid seed changed at
// random so that the parser gets past its first checks, or random bytes.
// Two shapes: named mutations of a text seed, and rounds of byte changes
// to a good record.
#pragma once
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

enum class Mutation { kRandomTail, kBytesChanged, kCut, kAddedOrTakenOut };
constexpr int kMutationCount = 4;

// The seed after `keep` of its bytes followed by random ones
// (kRandomTail), or mutated; never reads past the seed.
inline std::string Mutated(const std::string& seed, Mutation mutation, std::mt19937& random, size_t keep = 12) {
    auto byte = [&] { return static_cast<char>(random() & 0xFF); };
    std::string bytes;
    switch (mutation) {
        case Mutation::kRandomTail:
            bytes = seed.substr(0, keep);
            for (int n = random() % 80; n > 0; --n) bytes += byte();
            break;
        case Mutation::kBytesChanged:
            bytes = seed;
            for (int n = 1 + random() % 4; n > 0 && !bytes.empty(); --n) bytes[random() % bytes.size()] = byte();
            break;
        case Mutation::kCut:
            bytes = seed.substr(0, seed.empty() ? 0 : random() % seed.size());
            break;
        case Mutation::kAddedOrTakenOut:
            bytes = seed;
            if (bytes.empty() || (random() & 1))
                bytes.insert(bytes.empty() ? 0 : random() % bytes.size(), 1 + random() % 6, byte());
            else
                bytes.erase(random() % bytes.size(), 1 + random() % 6);
            break;
    }
    return bytes;
}

inline std::vector<BYTE> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// Makes changes to bytes: bytes overwritten with random values or with
// bytes the grammar gives a meaning to, 16- and 32-bit words overwritten
// with the values counts and sizes go wrong at, runs removed or repeated,
// the end cut.
inline void MutateBytes(std::vector<BYTE>& bytes, std::mt19937& random, int changes,
                    const std::vector<BYTE>& meaningful = {}) {
    static const DWORD kEdges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000,
                                   0xFFFFFFFF};
    for (int i = 0; i < changes; ++i) {
        if (bytes.empty()) {
            bytes.push_back(static_cast<BYTE>(random()));
            continue;
        }
        const size_t at = random() % bytes.size();
        // Changes in place come most often; a cut end seldom, since it takes
        // everything after it away.
        const unsigned kind = random() % 16;
        if (kind < 3) {
            bytes[at] = static_cast<BYTE>(random());
        } else if (kind < 6) {
            bytes[at] = meaningful.empty() ? static_cast<BYTE>(random()) : meaningful[random() % meaningful.size()];
        } else if (kind < 10) {
            const DWORD edge = kEdges[random() % std::size(kEdges)];
            const size_t width = random() % 2 == 0 ? 2 : 4;
            const size_t aligned = at / width * width;
            for (size_t k = 0; k < width && aligned + k < bytes.size(); ++k)
                bytes[aligned + k] = static_cast<BYTE>(edge >> (8 * k));
        } else if (kind < 12) {
            const size_t run = std::min<size_t>(1 + random() % 32, bytes.size() - at);
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + run));
        } else if (kind < 15) {
            const size_t run = std::min<size_t>(1 + random() % 64, bytes.size() - at);
            const std::vector<BYTE> copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + run));
            const size_t to = random() % (bytes.size() + 1);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(to), copy.begin(), copy.end());
        } else {
            bytes.resize(at);
        }
    }
}

// The input of one round of a fuzz test: every eighth round random bytes
// of up to the good input's size, the others the good input with up to
// maxChanges changes.
inline std::vector<BYTE> FuzzRound(std::mt19937& random, int round, const std::vector<BYTE>& good, int maxChanges,
                                   const std::vector<BYTE>& meaningful = {}) {
    if (round % 8 == 0) return RandomBytes(random, random() % (good.size() + 2));
    std::vector<BYTE> bytes = good;
    MutateBytes(bytes, random, 1 + static_cast<int>(random() % static_cast<unsigned>(maxChanges)), meaningful);
    return bytes;
}
