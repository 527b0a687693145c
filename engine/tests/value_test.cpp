/*
 * Pins down how values, tables and their text form behave, so a change to any of them shows here.
 * The first tests cover single values and the rules a table keeps: insertion order, removal by
 * nil, and the run of keys counted from one. The later ones send values through serialize and
 * deserialize and compare both the value and the text, because equality of tables ignores order.
 * Dump, the indented form for reading, is checked against exact text. Tests that tie a table into
 * a cycle cut it again before they end, since tables are counted references.
 */
#include "engine/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

// Elements get the keys 1, 2, 3 and so on, because push writes to the first free place after the
// run from one.
Value list(std::initializer_list<Value> items) {
  Table t;
  for (const auto& item : items) t.push(item);
  return t;
}

// Entries go in through set, in the order written, so that order is also the table's insertion
// order. An entry whose value is nil adds nothing.
Value record(std::initializer_list<std::pair<Value, Value>> entries) {
  Table t;
  for (const auto& [k, v] : entries) t.set(k, v);
  return t;
}

TEST(Value, NilIsApartFromFalse) {
  const Value nil;
  const Value no = false;
  EXPECT_TRUE(nil.is_nil());
  EXPECT_FALSE(no.is_nil());
  EXPECT_NE(nil, no);
  EXPECT_FALSE(nil.truthy());
  EXPECT_FALSE(no.truthy());
  EXPECT_TRUE(Value(0).truthy());
  EXPECT_TRUE(Value("").truthy());
  // A nil gives an empty optional, while false gives an optional that holds false. Testing such an
  // optional directly in a condition asks whether it holds anything, not whether the bool is true.
  EXPECT_FALSE(nil.as_bool().has_value());
  EXPECT_EQ(no.as_bool(), false);
}

TEST(Value, TypedReadsGiveNothingForOtherKinds) {
  // The text looks like a number on purpose: a typed read goes by kind and does not convert.
  const Value text = "5";
  EXPECT_FALSE(text.as_number().has_value());
  EXPECT_EQ(*text.as_text(), "5");
  EXPECT_EQ(text.as_table(), nullptr);
  EXPECT_EQ(Value(5).as_text(), nullptr);
  EXPECT_EQ(Value(5).as_function(), nullptr);
  EXPECT_TRUE(Value(Table{}).as_table() != nullptr);
}

// Text comes out raw here, without quotes or escapes; dump and serialize are the ones that quote
// it. Whole numbers show no fraction, so 3 gives "3".
TEST(Value, ToTextFollowsPrint) {
  EXPECT_EQ(Value().to_text(), "nil");
  EXPECT_EQ(Value(true).to_text(), "true");
  EXPECT_EQ(Value(4.25).to_text(), "4.25");
  EXPECT_EQ(Value(3).to_text(), "3");
  EXPECT_EQ(Value("a b").to_text(), "a b");
  EXPECT_EQ(Value(Table{}).to_text(), "table");
  EXPECT_EQ(Value(Function([](const ValueList&) { return Value(); })).to_text(), "function");
}

TEST(Value, CopiesOfATableShareIt) {
  Value a = Table{};
  // Copying the value copies a reference to the table, so the write through b is seen through a.
  Value b = a;
  b.as_table()->set("x", 1);
  EXPECT_EQ(a["x"], Value(1));
}

TEST(Value, TablesCompareByContentFunctionsNever) {
  // The two records hold the same entries in opposite order and still compare equal, nested lists
  // included. Tests that care about order must compare text or entries.
  EXPECT_EQ(record({{"a", 1}, {"b", list({1, 2})}}), record({{"b", list({1, 2})}, {"a", 1}}));
  EXPECT_NE(record({{"a", 1}}), record({{"a", 2}}));
  EXPECT_NE(record({{"a", 1}}), record({{"a", 1}, {"b", 1}}));
  EXPECT_NE(Value(1), Value("1"));
  const Value f = Function([](const ValueList&) { return Value(); });
  // A function is unequal even to itself, so equality cannot be used to check a value that
  // contains one.
  EXPECT_NE(f, f);
  EXPECT_NE(f, Value());
}

TEST(Value, CallsFunctionsAndGivesNilForOthers) {
  const Value add = Function([](const ValueList& args) {
    return Value(*args.at(0).as_number() + *args.at(1).as_number());
  });
  EXPECT_EQ(add.call({2, 3}), Value(5));
  EXPECT_TRUE(Value(1).call({}).is_nil());
  EXPECT_TRUE(Value(Function()).is_nil());  // an empty function is no function
}

TEST(Table, SettingNilRemovesAndOrderIsInsertionOrder) {
  Table t;
  t.set("z", 1);
  t.set("a", 2);
  t.set(3, "three");
  t.set("m", 4);
  // Removal closes the gap: z, a, 3, m becomes z, 3, m, which is why key 3 is expected at index 1
  // below.
  t.set("a", Value());
  t.set("z", 10);  // replacing keeps the place
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.entries()[0].first, Value("z"));
  EXPECT_EQ(t.entries()[0].second, Value(10));
  EXPECT_EQ(t.entries()[1].first, Value(3));
  EXPECT_EQ(t.entries()[2].first, Value("m"));
  EXPECT_FALSE(t.has("a"));
  EXPECT_TRUE(t.get("a").is_nil());
  // Setting an absent key to nil must not leave an empty entry behind.
  t.set("never", Value());
  EXPECT_EQ(t.size(), 3u);
}

TEST(Table, WholeAndFractionalNumberKeysAreOneKey) {
  Table t;
  t.set(1, "int");
  t.set(1.0, "double");
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.get(Value(1)), Value("double"));
  EXPECT_FALSE(t.has(Value("1")));  // text "1" is another key
  EXPECT_TRUE(t.get(Value()).is_nil());
}

TEST(Table, LengthCountsTheRunFromOne) {
  Table t;
  EXPECT_EQ(t.length(), 0u);
  t.push("a");
  t.push("b");
  // Key 4 lies beyond a gap, so the length stays 2. The push below then fills key 3, which joins 4
  // to the run and makes the length jump from 2 to 4.
  t.set(4, "d");
  t.set(1.5, "x");
  t.set("k", "v");
  EXPECT_EQ(t.length(), 2u);
  t.push("c");
  EXPECT_EQ(t.get(Value(3)), Value("c"));
  EXPECT_EQ(t.length(), 4u);
}

// Each statement runs in a child process that must die with "valid_key" in its error output. NaN
// is barred as a key along with nil and bools; being unequal to itself, it could not be found
// again by comparison.
TEST(TableDeathTest, KeysMustBeTextsOrNumbers) {
  Table t;
  EXPECT_DEATH(t.set(Value(), 1), "valid_key");
  EXPECT_DEATH(t.set(Value(true), 1), "valid_key");
  EXPECT_DEATH(t.set(Value(std::nan("")), 1), "valid_key");
}

std::string all_bytes() {
  std::string text;
  // The counter is an int because a char could not reach 256. The first byte is a NUL, so the
  // result has to stay a std::string and not pass through a C string.
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  return text;
}

TEST(Serialize, RoundTripsEveryKindOfData) {
  const double inf = std::numeric_limits<double>::infinity();
  const Value cases[] = {
      Value(),
      true,
      false,
      0,
      -0.0,
      42,
      -7.5,
      0.1,
      1.0 / 3.0,
      1e300,
      5e-324,
      9007199254740993.0,
      inf,
      -inf,
      "",
      "plain",
      "quote \" backslash \\ newline \n tab \t cr \r",
      all_bytes(),
      "\xC3\xA4 utf-8",
      Table{},
      list({1, "two", 3.5, false}),
      record({{"lifetimer", 180}, {"tamed", true}, {"textures", list({"a.png", "b.png"})}}),
      record({{"end", 1}, {"with space", 2}, {"1abc", 3}, {"", 4}, {"_ok9", 5}}),
      record({{5, "five"}, {-1, "minus"}, {0.5, "half"}, {inf, "huge"}, {1, "one"}}),
      record({{"outer", record({{"inner", record({{"deep", list({list({1}), Table{}})}})}})}}),
      // Key 0 and keys after a gap are no list entries, wherever they stand.
      record({{"a", 0}, {0, 1}}),
      record({{1, "one"}, {0, "zero"}, {2, "two"}}),
      record({{0, "zero"}, {1, "one"}}),
      record({{1, "one"}, {3, "three"}, {2, "two"}}),
  };
  for (const auto& value : cases) {
    const std::string text = serialize(value);
    const auto back = deserialize(text);
    ASSERT_TRUE(back.has_value()) << text;
    // This comparison ignores entry order, so a reader that shuffled entries would pass it; the
    // text comparison after it catches that.
    EXPECT_EQ(*back, value) << text;
    EXPECT_EQ(serialize(*back), text);  // same text again: order and form are kept
  }
}

// Text as a person or a mod writes it reads back equal after a round through serialize.
TEST(Deserialize, WhatItReadsRoundTrips) {
  for (const char* text : {
           "return {a=0,[0]=1}",
           "return {[0]=1, 2, 3}",
           "return {1, 2, [0]=0, [-0]=5}",
           "return {a=1, a=nil, b=2, a=3}",
           R"(return {[1]="x", "y"})",
           "return {nil, 2}",
           "return {[2]=2, [1]=1}",
       }) {
    const auto value = deserialize(text);
    if (!value) continue;  // a form the reader refuses is no concern here
    const std::string written = serialize(*value);
    const auto back = deserialize(written);
    ASSERT_TRUE(back.has_value()) << text << " -> " << written;
    EXPECT_EQ(*back, *value) << text << " -> " << written;
    EXPECT_EQ(serialize(*back), written) << text;
  }
}

TEST(Deserialize, LaterKeysReplaceAndNilRemovesAsTableSetDoes) {
  // Traced through: a and b are set, a is removed, c is appended, a comes back at the end as 4,
  // and b is replaced in place. That leaves b, c, a.
  const auto value = deserialize("return {a = 1, b = 2, a = nil, c = 3, a = 4, b = 5}");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(serialize(*value), "return {b = 5, c = 3, a = 4}");
}

// Neither case can rely on equality: NaN differs from itself, and -0.0 equals 0.0, so the sign bit
// has to be looked at directly.
TEST(Serialize, KeepsNanAndTheBitsOfDoubles) {
  const auto nan = deserialize(serialize(std::nan("")));
  ASSERT_TRUE(nan && nan->is_number());
  EXPECT_TRUE(std::isnan(*nan->as_number()));
  const auto negative_zero = deserialize(serialize(-0.0));
  EXPECT_TRUE(std::signbit(*negative_zero->as_number()));
}

TEST(Serialize, WritesReadableText) {
  // A key that is not a plain name, here because of its space, goes in brackets and quotes.
  EXPECT_EQ(serialize(record({{"a", 1}, {"b c", "x\n"}})), R"(return {a = 1, ["b c"] = "x\n"})");
  EXPECT_EQ(serialize(list({1, 2})), "return {1, 2}");
  EXPECT_EQ(serialize(std::numeric_limits<double>::infinity()), "return math.huge");
  EXPECT_EQ(serialize(std::string("\x01")), R"(return "\001")");
}

TEST(Serialize, ListAfterKeyedEntriesKeepsItsKeys) {
  Table t;
  t.set("name", "x");
  t.set(1, "first");
  t.set(2, "second");
  const Value value = t;
  // The same keys in a pure list are written without brackets. After a keyed entry they are
  // spelled out, and the insertion order survives reading.
  EXPECT_EQ(serialize(value), R"(return {name = "x", [1] = "first", [2] = "second"})");
  EXPECT_EQ(*deserialize(serialize(value)), value);
}

TEST(Serialize, FunctionsAndCyclesBecomeNil) {
  Value t = Table{};
  t.as_table()->set("f", Function([](const ValueList&) { return Value(); }));
  t.as_table()->set("self", t);
  t.as_table()->set("n", 1);
  // What cannot be written still keeps its key in the text, with nil as value. Reading that nil
  // back sets nothing, so only n remains.
  EXPECT_EQ(serialize(t), "return {f = nil, self = nil, n = 1}");
  const auto back = deserialize(serialize(t));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, record({{"n", 1}}));
  t.as_table()->set("self", Value());  // shared tables are counted references: free the cycle
}

// The bad keys matter most: Table::set ends the process on nil, NaN or a bool, so the reader has
// to refuse them before it gets there. Some forms here, such as .5 and 0x10, are valid Lua but
// still refused. Spacing and trailing commas, which serialize does not write either, are accepted
// by a test further down.
TEST(Deserialize, RefusesTextSerializeDidNotWrite) {
  for (const char* text : {
           "",
           "return",
           "{}",
           "1",
           "return 1 2",
           "return {",
           "return {1,,2}",
           "return {a=}",
           "return {[nil] = 1}",
           "return {[0/0] = 1}",
           "return {[true] = 1}",
           "return \"open",
           "return \"bad \\q escape\"",
           "return \"\\999\"",
           "return \"raw\nnewline\"",
           "return os.exit()",
           "return print(1)",
           "return x",
           "return {a = b}",
           "return inf",
           "return +1",
           "return .5",
           "return 1e",
           "return 0x10",
           "return truex",
           "returnnil",
           "return {} --comment",
           "\xFF\xFE",
       }) {
    EXPECT_FALSE(deserialize(text).has_value()) << text;
  }
}

TEST(Deserialize, SurvivesEveryCutAndChangedByte) {
  const std::string text = serialize(record(
      {{"a", list({1, -2.5, "x\\y\"z\n"})}, {"b c", record({{1e300, true}})}, {"n", Value()}}));
  // Refusal is not demanded, since some changes leave valid text, such as one digit turned into a
  // 9. The reader just has to return, and whatever it accepts must be stable.
  const auto check = [](const std::string& candidate) {
    // Whatever reads back must be data that writes and reads back the same.
    if (const auto value = deserialize(candidate)) {
      EXPECT_EQ(*deserialize(serialize(*value)), *value) << candidate;
    }
  };
  for (std::size_t i = 0; i <= text.size(); ++i) check(text.substr(0, i));
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (const char c : {'\0', '"', '\\', '{', '}', '[', ']', '=', ',', '-', '9', 'e', ' '}) {
      std::string changed = text;
      changed[i] = c;
      check(changed);
    }
  }
}

TEST(Deserialize, AcceptsSpacingAndTrailingCommas) {
  const auto value = deserialize("  return\n{ 1 ,\t[\"k\"]=true, x = { } , }\n");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, record({{1, 1}, {"k", true}, {"x", Table{}}}));
}

TEST(Deserialize, RefusesNestingBeyondTwoHundredLevels) {
  // Builds tables inside one another: 3 levels give "return {{{}}}". The limit is inclusive, so
  // 200 levels pass and 201 fail.
  const auto nested = [](int levels) {
    return "return " + std::string(static_cast<std::size_t>(levels), '{') +
           std::string(static_cast<std::size_t>(levels), '}');
  };
  EXPECT_TRUE(deserialize(nested(200)).has_value());
  EXPECT_FALSE(deserialize(nested(201)).has_value());
  EXPECT_FALSE(deserialize(nested(100000)).has_value());  // no stack overflow
}

TEST(Dump, ShowsEveryFieldIndentedInOrder) {
  const Value value = record({{"count", 3},
                              {"names", list({"a", "b"})},
                              {"empty", Table{}},
                              {"flag", false},
                              {"ratio", 0.5}});
  // Unlike serialize, dump writes no leading "return" and shows list keys explicitly. Each level
  // adds two spaces, the last entry has no comma, and an empty table stays on one line.
  EXPECT_EQ(dump(value),
            "{\n"
            "  count = 3,\n"
            "  names = {\n"
            "    [1] = \"a\",\n"
            "    [2] = \"b\"\n"
            "  },\n"
            "  empty = {},\n"
            "  flag = false,\n"
            "  ratio = 0.5\n"
            "}");
  EXPECT_EQ(dump(Value()), "nil");
  EXPECT_EQ(dump("a\"b"), "\"a\\\"b\"");
}

TEST(Dump, MarksCyclesAndFunctions) {
  Value t = Table{};
  t.as_table()->set("self", t);
  t.as_table()->set("f", Function([](const ValueList&) { return Value(); }));
  // Dump names what serialize would replace with nil, so a reader can tell a cycle or function
  // from a missing value.
  EXPECT_EQ(dump(t), "{\n  self = <cycle>,\n  f = <function>\n}");
  t.as_table()->set("self", Value());
}

TEST(Value, CyclicTablesCompareInBoundedTime) {
  // Two separate cycles, each table holding two references to the next one: comparing by
  // walking every path would take 2^depth steps.
  const auto ring = [] {
    std::vector<Value> tables;
    // All tables are made before any is linked, so the vector no longer grows while next refers
    // into it. The remainder makes table 49 point back to table 0.
    for (int i = 0; i < 50; ++i) tables.emplace_back(Table{});
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const Value& next = tables[(i + 1) % tables.size()];
      tables[i].as_table()->set("l", next);
      tables[i].as_table()->set("r", next);
    }
    return tables;
  };
  auto a = ring();
  auto b = ring();
  // The rings share no table, so equality has to come from comparing their contents, and the walk
  // must end although the links never do.
  EXPECT_EQ(a[0], b[0]);
  // Every link in both rings is removed, so the tables can be freed once the vectors go.
  for (auto* tables : {&a, &b}) {
    for (auto& t : *tables) {
      t.as_table()->set("l", Value());
      t.as_table()->set("r", Value());
    }
  }
}

}  // namespace
}  // namespace engine
