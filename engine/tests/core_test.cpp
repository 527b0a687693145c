/*
 * Pins the exact behaviour of the small helpers for number text, strings, seeded random draws and
 * results that carry an error. Most tests walk a table of inputs and expected outputs and print
 * the failing input. The random tests check three separate things: that a seed repeats its
 * sequence, that ranges are even and in bounds, and that the number of raw draws used stays the
 * same.
 */
#include "engine/core.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace engine {
namespace {

// Fourteen significant digits hide binary rounding, so 0.1 + 0.2 is written "0.3" and not
// 0.30000000000000004. A whole number with fifteen digits no longer fits and goes to exponent
// form, losing its last digit. Negative zero loses its sign.
TEST(NumToString, WritesShortestFormUpToFourteenDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-3, "-3"},
      {4.25, "4.25"},
      {1.5, "1.5"},
      {99.61, "99.61"},
      {0.39, "0.39"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.33333333333333"},
      {123456789012345.0, "1.2345678901234e+14"},
      {1e20, "1e+20"},
      {1e-5, "1e-05"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(num_to_string(c.value), c.text) << c.text;
}

// Accepts one sign, surrounding whitespace, a missing digit on either side of the point, and hex
// in either case. A value too large for a double is not refused: "1e999" becomes HUGE_VAL.
TEST(ToNumber, ReadsDecimalsHexAndSurroundingSpace) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2.0", 2},    {"1.5", 1.5}, {"  42  ", 42},      {"\t-7\n", -7},   {"+3", 3},
      {".5", 0.5},   {"5.", 5},    {"1e3", 1000},       {"2.5E-1", 0.25}, {"0x10", 16},
      {"0XfF", 255}, {"-0x1", -1}, {"1e999", HUGE_VAL}, {"007", 7},
  };
  for (const auto& c : cases) {
    const auto number = to_number(c.text);
    ASSERT_TRUE(number.has_value()) << c.text;
    EXPECT_EQ(*number, c.value) << c.text;
  }
}

// The texts "inf" and "nan" are refused although num_to_string writes them, so such values do not
// survive a round trip through text. A sign must touch its digits, and an exponent or 0x needs at
// least one digit after it.
TEST(ToNumber, RefusesEverythingElse) {
  for (const char* text :
       {"",    "   ", "word", "1e",  "1e+", "inf", "-inf", "nan", "infinity", "0x",    "0xg",
        "1 2", "1,5", "--1",  "+-1", "- 1", "1a",  ".",    "-.",  "0x.",      "1.2.3", "e5"}) {
    EXPECT_FALSE(to_number(text).has_value()) << '"' << text << '"';
  }
}

// The value has to be whole, not the spelling: "-3.0" gives -3 while "1.5" gives nothing. The
// lowest long long, -2^63, is accepted exactly, and 2^63 is refused as one above the highest.
// "1e999" is a number to to_number but has no integer value.
TEST(ToInteger, ReadsOnlyWholeNumbersInRange) {
  EXPECT_EQ(to_integer("12"), 12);
  EXPECT_EQ(to_integer(" -3.0 "), -3);
  EXPECT_EQ(to_integer("0x20"), 32);
  EXPECT_EQ(to_integer("-9223372036854775808"), std::numeric_limits<long long>::min());
  EXPECT_FALSE(to_integer("1.5").has_value());
  EXPECT_FALSE(to_integer("9223372036854775808").has_value());
  EXPECT_FALSE(to_integer("1e999").has_value());
  EXPECT_FALSE(to_integer("x").has_value());
}

// split gives one piece more than there are separators, so the three commas of "a,,b," make four
// pieces and empty text makes one empty piece. split_nonempty drops the empty ones and can
// therefore return nothing at all.
TEST(Strings, SplitKeepsOrDropsEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(split("a,,b,", ','), (Pieces{"a", "", "b", ""}));
  EXPECT_EQ(split("", ','), (Pieces{""}));
  EXPECT_EQ(split("abc", ','), (Pieces{"abc"}));
  EXPECT_EQ(split_nonempty(",a,,b,", ','), (Pieces{"a", "b"}));
  EXPECT_EQ(split_nonempty("", ','), Pieces{});
}

TEST(Strings, TrimLowerFindAndReplace) {
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim("   "), "");
  // Only ASCII letters change. The last two bytes are one UTF-8 character and must come through
  // untouched, or the text would no longer be valid.
  EXPECT_EQ(to_lower("MiXeD 1_Z\xC3\x84"), "mixed 1_z\xC3\x84");
  EXPECT_TRUE(contains_text("default:stone", ":st"));
  EXPECT_FALSE(contains_text("default", "Default"));
  // Empty text counts as contained in any text.
  EXPECT_TRUE(contains_text("x", ""));
  EXPECT_TRUE(starts_with("group:wood", "group:"));
  EXPECT_FALSE(starts_with("gr", "group:"));
  EXPECT_TRUE(ends_with("a.conf", ".conf"));
  EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(join({}, ","), "");
  // Inserted text is not searched again. Here the replacement contains the searched text, so
  // searching it again would not end.
  EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replace_all("one two one", "one", "1"), "1 two 1");
  EXPECT_EQ(replace_all("none", "x", "y"), "none");
}

TEST(Random, SameSeedGivesSameSequence) {
  Random a(42);
  Random b(42);
  // Without a second seed, a generator that ignored its seed would pass the loop below.
  Random other(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.next_u64();
    EXPECT_EQ(x, b.next_u64());
    differs = differs || x != other.next_u64();
  }
  EXPECT_TRUE(differs);
  // Reseeding after a hundred draws must drop all earlier state and match a generator made fresh.
  a.reseed(42);
  EXPECT_EQ(a.next_u64(), Random(42).next_u64());
}

// Pinned so that any change to the algorithm, which would change every seeded game, shows.
// The first two are the published outputs of xoshiro256** seeded through splitmix64 from 0.
TEST(Random, KnownFirstValues) {
  Random zero(0);
  EXPECT_EQ(zero.next_u64(), 0x99ec5f36cb75f2b4ULL);
  EXPECT_EQ(zero.next_u64(), 0xbf6e1f784956452aULL);
  Random seeded(12345);
  // Pins the mapping from raw draws to a range as well, which the raw values above do not cover.
  EXPECT_EQ(seeded.range(1, 1000000), 603484);
}

// With 2000 draws over seven values, missing one by chance is practically impossible, so a set
// smaller than seven means that some value cannot be reached.
TEST(Random, RangeStaysInBoundsAndReachesEveryValue) {
  Random random(7);
  std::set<long long> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto v = random.range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  // A range of one value is legal and returns it.
  EXPECT_EQ(random.range(5, 5), 5);
  const auto min = std::numeric_limits<long long>::min();
  const auto max = std::numeric_limits<long long>::max();
  (void)random.range(min, max);  // the whole range must not loop or overflow
  EXPECT_GE(random.range(max - 1, max), max - 1);
}

TEST(Random, RangeIsNotBiasedTowardLowValues) {
  // With a span of 3 * 2^61, taking 64-bit draws modulo the span without refusing any would
  // put 3/8 of the results in the lowest third instead of 1/3.
  Random random(99);
  // This is three quarters of 2^63, so it still fits a signed long long.
  const long long span = 3LL << 61;
  int low_third = 0;
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    if (random.range(0, span - 1) < span / 3) ++low_third;
  }
  // The biased share of 0.375 lies about 0.042 from one third, twice the tolerance. Chance alone
  // moves the share of 30000 draws by roughly 0.003, so the tolerance separates the two cases
  // clearly.
  EXPECT_NEAR(static_cast<double>(low_third) / draws, 1.0 / 3.0, 0.02);
}

// Every seeded game depends on range drawing exactly as the plain refusal method does: the
// same results from the same draws, and the same number of draws.
TEST(Random, RangeDrawsAsThePlainRefusalMethod) {
  const auto plain_range = [](Random& random, long long low, long long high) {
    // Computed unsigned because high - low can overflow a signed type. For the full range the true
    // span of 2^64 wraps to 0, which the next line takes as its sign.
    const std::uint64_t span =
        static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    if (span == 0) return static_cast<long long>(random.next_u64());
    // This is 2^64 modulo span, the number of low draws to refuse so that the rest divide evenly.
    // For a span of 3 it is 1, so only the draw 0 is refused; for 3 * 2^61 it is 2^62, a quarter
    // of all draws. For a power of two it is 0.
    const std::uint64_t threshold = (0 - span) % span;
    while (true) {
      const std::uint64_t draw = random.next_u64();
      if (draw >= threshold) {
        // The sum is made unsigned too, so that a negative low wraps to the right value.
        return static_cast<long long>(static_cast<std::uint64_t>(low) + draw % span);
      }
    }
  };
  const auto min = std::numeric_limits<long long>::min();
  const auto max = std::numeric_limits<long long>::max();
  const struct {
    long long low;
    long long high;
  } cases[] = {
      {1, 1},           {1, 2},
      {1, 3},           {1, 50},
      {1, 64},          {-8, 7},
      {0, 1000000},     {0, (3LL << 61) - 1},
      {0, (1LL << 62)}, {min, -1},
      {min, max},       {max - 1, max},
      {-3, 3},          {0, (1LL << 40) - 1},
  };
  // The table mixes spans of one, powers of two, the full range and spans that refuse about a
  // quarter of the draws, where a shortcut would most easily use a different number of draws.
  for (const auto& c : cases) {
    Random fast(2024);
    Random plain(2024);
    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(fast.range(c.low, c.high), plain_range(plain, c.low, c.high))
          << c.low << ".." << c.high << " draw " << i;
    }
    // Equal results alone could hide an extra draw at the end. The next raw value matches only if
    // both generators have consumed the same number.
    EXPECT_EQ(fast.next_u64(), plain.next_u64()) << c.low << ".." << c.high;
  }
}

TEST(Random, OneInAndUniform) {
  Random random(1);
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    EXPECT_TRUE(random.one_in(1));
    if (random.one_in(4)) ++hits;
    const double u = random.uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  // About 1000 hits are expected with a standard deviation near 27, so 120 leaves wide room. The
  // seed is fixed, so the outcome does not vary between runs.
  EXPECT_NEAR(hits, 1000, 120);
}

// A plain value converts into a successful Result whose error text is empty. Failure needs the
// named function, so a message cannot be mistaken for a value.
TEST(Result, CarriesValueOrMessage) {
  Result<int> good = 5;
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(*good, 5);
  EXPECT_EQ(good.error(), "");
  const auto bad = Result<int>::failure("no such world");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), "no such world");
  EXPECT_TRUE(Status::success().ok());
  EXPECT_EQ(Status::failure("x").error, "x");
}

TEST(ContractDeathTest, BrokenContractAbortsWithTheCondition) {
  // The second argument is a regular expression matched against what the dying process writes to
  // stderr, which is why the plus signs are escaped.
  EXPECT_DEATH(ENGINE_ASSERT(1 + 1 == 3), "1 \\+ 1 == 3");
  Random random;
  EXPECT_DEATH((void)random.range(2, 1), "low <= high");
}

// Two calls in a row must differ even when hardly any time passes between them, so games started
// together do not share a seed.
TEST(ClockSeed, DiffersBetweenCalls) {
  EXPECT_NE(clock_seed(), clock_seed());
}

}  // namespace
}  // namespace engine
