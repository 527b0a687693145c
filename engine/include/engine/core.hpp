// Core helpers shared across the engine and the system: the contract assertion,
// results that carry an error message, number and position texts, string helpers and the
// seedable random generator. Everything here is free of global state.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// A broken contract between our own modules: prints the failed condition and aborts.
[[noreturn]] void contract_failed(const char* condition, const char* file, int line);

#define ENGINE_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::engine::contract_failed(#condition, __FILE__, __LINE__))

// The result of an operation that can fail on bad input: a value, or a message for the user.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  static Result failure(std::string message) { return Result(Error{std::move(message)}); }

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const T& value() const& {
    ENGINE_ASSERT(ok());
    return std::get<0>(state_);
  }
  [[nodiscard]] T& value() & {
    ENGINE_ASSERT(ok());
    return std::get<0>(state_);
  }
  [[nodiscard]] T&& value() && {
    ENGINE_ASSERT(ok());
    return std::get<0>(std::move(state_));
  }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  // The message of a failed result; empty for a success.
  [[nodiscard]] const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_).message;
  }

 private:
  struct Error {
    std::string message;
  };
  explicit Result(Error e) : state_(std::move(e)) {}
  std::variant<T, Error> state_;
};

// Success or a message, for operations without a value.
struct Status {
  std::string error;  // empty on success
  [[nodiscard]] bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
  static Status success() { return {}; }
  static Status failure(std::string message) { return {std::move(message)}; }
};

// Numbers as text: shortest form with up to 14 significant digits ("%.14g"), integers
// without a decimal point, "inf", "-inf" and "nan".
[[nodiscard]] std::string num_to_string(double value);

// The refusal of an action on something too far away, with how far it is (to one decimal)
// and the reach: "That node is out of reach: it is 12.5 away, the reach is 10."
[[nodiscard]] std::string out_of_reach_text(std::string_view thing, double distance, double reach);

// Text to number: optional surrounding whitespace, a sign, decimals with fraction and
// exponent, or hexadecimal "0x..."; anything else gives nothing.
[[nodiscard]] std::optional<double> to_number(std::string_view text);

// Whole-number reading of to_number: nothing unless the text is a whole number in range.
[[nodiscard]] std::optional<long long> to_integer(std::string_view text);

// String helpers. split keeps empty pieces; split_nonempty drops them.
[[nodiscard]] std::vector<std::string> split(std::string_view text, char separator);
[[nodiscard]] std::vector<std::string> split_nonempty(std::string_view text, char separator);
[[nodiscard]] std::string trim(std::string_view text);
[[nodiscard]] std::string to_lower(std::string_view text);  // ASCII only
[[nodiscard]] bool contains_text(std::string_view haystack, std::string_view needle);
[[nodiscard]] bool starts_with(std::string_view text, std::string_view prefix);
[[nodiscard]] bool ends_with(std::string_view text, std::string_view suffix);
[[nodiscard]] std::string join(const std::vector<std::string>& pieces, std::string_view separator);
// Control characters (below 0x20 and 0x7f) written as "\xNN", for messages, broadcast and
// log lines that show a name or text from outside.
[[nodiscard]] std::string escape_control_chars(std::string_view text);
// Replaces every occurrence of `from` (non-empty) by `to`.
[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from,
                                      std::string_view to);

// The engine's random generator: a fixed algorithm (xoshiro256** seeded through splitmix64),
// so a seed gives the same sequence on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { reseed(seed); }
  void reseed(std::uint64_t seed);
  // The draws are inline: hot loops (periodic node actions) draw once per node.
  [[nodiscard]] std::uint64_t next_u64() {
    const std::uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = std::rotl(state_[3], 45);
    return result;
  }
  // A whole number in [low, high], both included; low <= high.
  [[nodiscard]] long long range(long long low, long long high) {
    ENGINE_ASSERT(low <= high);
    const std::uint64_t span =
        static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    if (span == 0) return static_cast<long long>(next_u64());  // the whole 64-bit range
    // A span that divides 2^64 (a power of two) takes every draw, its low bits.
    if ((span & (span - 1)) == 0) {
      return static_cast<long long>(static_cast<std::uint64_t>(low) + (next_u64() & (span - 1)));
    }
    // Draws below the threshold (2^64 mod span) are refused so that what is left is a whole
    // number of spans: every result is equally likely. The threshold is below span, so it is
    // worked out only for the rare draw below span.
    while (true) {
      const std::uint64_t draw = next_u64();
      if (draw >= span || draw >= (0 - span) % span) {
        return static_cast<long long>(static_cast<std::uint64_t>(low) + draw % span);
      }
    }
  }
  // True with probability 1 in n (n >= 1; n == 1 is always true).
  [[nodiscard]] bool one_in(long long n) {
    ENGINE_ASSERT(n >= 1);
    return range(1, n) == 1;
  }
  // A number in [0, 1).
  [[nodiscard]] double uniform();

 private:
  std::uint64_t state_[4] = {};
};

// A seed taken from the clock, for production start-ups.
[[nodiscard]] std::uint64_t clock_seed();

}  // namespace engine
