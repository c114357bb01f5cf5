// Sources that stand for one another: a feed and its partner, the same feed
// printing without margins, known by the numbers of their names (the source
// name is resource string 1500 + the number).
#pragma once

struct SourceNamePair {
    int base;
    int partner;
};
inline constexpr SourceNamePair kSourceNamePairs[] = {{2, 4},  {0, 12},  {35, 37}, {36, 38}, {42, 43},
                                                      {1, 45}, {46, 47}, {48, 49}, {50, 51}};

// The name number a source is listed under: a partner's is its base's.
constexpr int BaseSourceNameNumber(int nameNumber) {
    for (const SourceNamePair& pair : kSourceNamePairs)
        if (pair.partner == nameNumber) return pair.base;
    return nameNumber;
}

// The other name number of a pair, or the number itself.
constexpr int PairedSourceNameNumber(int nameNumber) {
    for (const SourceNamePair& pair : kSourceNamePairs) {
        if (pair.base == nameNumber) return pair.partner;
        if (pair.partner == nameNumber) return pair.base;
    }
    return nameNumber;
}
