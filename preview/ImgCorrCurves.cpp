// Curve routines: natural cubic spline, integer logarithm and gamma table.
// Results must be identical on every build, so the spline's double
// arithmetic keeps the order of operations written here.
#include <algorithm>
#include <array>

#include "ImgCorrEngine.h"

namespace {

// Must equal the number of entries in kPrimeLog, since a prime and its logarithm share one index.
constexpr int kPrimeCount = 97;

constexpr std::array<int32_t, kPrimeCount> MakePrimes() {
    std::array<int32_t, kPrimeCount> primes{};
    int found = 0;
    for (int32_t n = 2; found < kPrimeCount; ++n) {
        bool prime = true;
        // Trial division up to the square root is enough, as a larger divisor would come with a
        // smaller one already tried.
        for (int32_t d = 2; d * d <= n; ++d) {
            if (n % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) primes[found++] = n;
    }
    return primes;
}

constexpr std::array<int32_t, kPrimeCount> kPrimes = MakePrimes();
// Stops the build if the generated primes no longer end where the logarithm table does.
static_assert(kPrimes[kPrimeCount - 1] == 509);

// 5000 × ln(p), rounded, for the primes 2 to 509.
constexpr int32_t kPrimeLog[kPrimeCount] = {
    3466, 5493, 8047, 9730, 11989, 12825, 14166, 14722, 15677, 16836,
    17170, 18055, 18568, 18806, 19251, 19851, 20388, 20554, 21023, 21313,
    21452, 21847, 22094, 22443, 22874, 23076, 23174, 23364, 23457, 23637,
    24221, 24376, 24600, 24672, 25020, 25086, 25281, 25469, 25590, 25766,
    25937, 25992, 26261, 26313, 26416, 26467, 26759, 27036, 27125, 27169,
    27255, 27382, 27424, 27627, 27745, 27861, 27974, 28011, 28120, 28192,
    28227, 28401, 28634, 28699, 28731, 28795, 29011, 29100, 29247, 29275,
    29332, 29417, 29527, 29608, 29688, 29740, 29818, 29920, 29970, 30069,
    30189, 30213, 30331, 30354, 30422, 30468, 30535, 30623, 30667, 30689,
    30732, 30859, 30941, 30982, 31063, 31103, 31162,
};

// The small primes divided out first; what is left of n <= 511 is 1 or a
// prime of the table.
constexpr int kSmallPrimes = 9;

}  // namespace

// Solves the tridiagonal system for the inner points: forward elimination into r and q, then back
// substitution. x must rise strictly, or h becomes zero and is divided by. For (0,0), (100,120),
// (200,200) the slopes are 1.2 and 0.8, so the middle coefficient is -0.4 / 400 = -0.001.
bool SplineSetup(const int32_t* x, const int32_t* y, double* coefficients, int n, const ImgCorrMemory* memory) {
    // The end coefficients keep this zero, which makes the spline a natural one.
    for (int i = 0; i < n; ++i) coefficients[i] = 0.0;
    if (n < 3) return true;
    auto* r = static_cast<double*>(ImgCorrAllocate(memory, n, sizeof(double), true));
    auto* q = static_cast<double*>(ImgCorrAllocate(memory, n, sizeof(double), true));
    if (!r || !q) {
        ImgCorrRelease(memory, r);
        ImgCorrRelease(memory, q);
        return false;
    }
    auto h = [&](int i) { return static_cast<double>(x[i + 1] - x[i]); };
    auto m = [&](int i) { return static_cast<double>(y[i + 1] - y[i]) / h(i); };
    r[1] = m(1) - m(0);
    q[1] = 2.0 * static_cast<double>(x[2] - x[0]);
    for (int i = 1; i <= n - 3; ++i) {
        double l = h(i) / q[i];
        r[i + 1] = (m(i + 1) - m(i)) - l * r[i];
        q[i + 1] = 2.0 * static_cast<double>(x[i + 2] - x[i]) - l * h(i);
    }
    // Runs downwards because each coefficient needs the one after it; the zero at n - 1 starts the
    // chain.
    for (int i = n - 2; i >= 1; --i) {
        coefficients[i] = (r[i] - h(i) * coefficients[i + 1]) / q[i];
    }
    ImgCorrRelease(memory, r);
    ImgCorrRelease(memory, q);
    return true;
}

// Needs at least two points. Outside them the value follows the straight line through the two
// nearest points, in integer arithmetic.
int32_t SplineValue(const int32_t* x, const int32_t* y, const double* coefficients, int n, int32_t a) {
    if (a < x[0]) return y[0] + (y[1] - y[0]) * (a - x[0]) / (x[1] - x[0]);
    if (a > x[n - 1]) {
        // A last segment of no width has no slope to follow, so a value far above the 8-bit range
        // is returned instead of dividing by zero.
        if (x[n - 1] == x[n - 2]) return 100000;
        return y[n - 1] + (a - x[n - 1]) * (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
    }
    int lo = 0;
    int hi = n - 1;
    // Finds the first point not below a. A value exactly on an inner point therefore uses the
    // segment that ends there.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (x[mid] < a) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    int i = lo > 0 ? lo - 1 : 0;
    double h = static_cast<double>(x[i + 1] - x[i]);
    double t = static_cast<double>(a - x[i]);
    double s0 = coefficients[i];
    double s1 = coefficients[i + 1];
    // The added 0.5 rounds when the cast cuts the fraction. With the three points named at
    // SplineSetup, a = 50 gives 1.275 * 50 + 0.5 = 64.25, hence 64.
    double v = (static_cast<double>(y[i + 1] - y[i]) / h - (2.0 * s0 + s1) * h + ((s1 - s0) * t / h + 3.0 * s0) * t) * t +
               y[i] + 0.5;
    return static_cast<int32_t>(v);
}

// Adds up the logarithms of the prime factors: 12 = 2 * 2 * 3 gives 3466 + 3466 + 5493 = 12425.
// Values below 1 return 0, the same as 1 does.
int32_t IntLog(int32_t n) {
    if (n < 1) return 0;
    int32_t sum = 0;
    for (int k = 0; k < kSmallPrimes; ++k) {
        while (n % kPrimes[k] == 0) {
            n /= kPrimes[k];
            sum += kPrimeLog[k];
        }
    }
    if (n > 1) {
        const int32_t* end = kPrimes.data() + kPrimeCount;
        const int32_t* p = std::lower_bound(kPrimes.data() + kSmallPrimes, end, n);
        // A remainder missing from the table adds nothing, as for 521, so callers must keep n
        // within 511.
        if (p != end && *p == n) sum += kPrimeLog[p - kPrimes.data()];
    }
    return sum;
}

// Compares logarithms instead of raising to a power. The exponent must not be negative, because d
// only moves up as i grows, and above 77509 its product with 27706 would overflow.
void BuildGammaTable(int32_t exponent, int32_t* table) {
    // The logarithm's domain ends at 511; d / 2 stays within 8 bits below it.
    constexpr int32_t kLastOdd = 511;
    table[0] = 0;
    table[255] = 255;
    const int32_t c = exponent * 27706 - 63855256;
    int32_t d = 1;
    int32_t e = 2048 * IntLog(1) + c;
    for (int32_t i = 1; i <= 254; ++i) {
        const int32_t f = exponent * IntLog(i);
        // d takes odd values, so d / 2 changes at the half steps between levels. With exponent
        // 2048 and i = 2, d stops at 5 and the entry is 2, so the table maps a level to itself.
        while (e <= f && d < kLastOdd) {
            d += 2;
            e = 2048 * IntLog(d) + c;
        }
        table[i] = (d / 2) & 0xFF;
    }
}

// The number of points comes from xs alone, so ys must hold at least as many. After a failure the
// object can still be evaluated, with straight segments.
bool ImgCorrSpline::Fit(std::initializer_list<int32_t> xs, std::initializer_list<int32_t> ys,
                        const ImgCorrMemory* memory) {
    n = static_cast<int>(std::min(xs.size(), std::size(x)));
    std::copy_n(xs.begin(), n, x);
    std::copy_n(ys.begin(), n, y);
    return SplineSetup(x, y, sigma, n, memory);
}
