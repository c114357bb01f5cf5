// Outside input for the fuzz tests of the parsers: a valid seed mutated at
// random, or random bytes after its first bytes.
#pragma once
#include <random>
#include <string>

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
