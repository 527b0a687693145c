/*
 * Checks how "key = value" text is stored, read, written and rewritten. Settings is a store with
 * defaults, boolean reading and a changed flag, saved to a configured path; SettingsFile holds one
 * parsed file and can write it back with its comments and odd lines in place. The rule behind most
 * tests is that written text must read back as the same entries, so results are compared both as
 * exact bytes and after parsing again. Tests that touch the disk use the SettingsFiles fixture,
 * the others work on strings in memory.
 */
#include "engine/settings.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core.hpp"

namespace engine {
namespace {

// Gives each test its own temporary folder and deletes it with everything inside afterwards, so
// tests cannot see each other's files and files_in_dir() can expect exact counts.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "settings-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, and the folder's real
    // name can be copied to dir_ only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Binary mode keeps carriage returns as they are, so comparisons are byte for byte. A file that
  // cannot be opened reads as an empty string and shows up as a mismatch, not as an error of its
  // own.
  [[nodiscard]] std::string read(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void put(const std::filesystem::path& path, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the caller goes on. Opening it also empties a file that was already there.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Counts only what lies directly in the folder. Tests expect 1 after a write, which would fail
  // if a temporary file stayed beside the written one.
  [[nodiscard]] std::size_t files_in_dir() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }

  std::filesystem::path dir_;
};

TEST(Settings, UnsetReadsAsNothingEmptyIsAValue) {
  Settings settings;
  EXPECT_FALSE(settings.get("name").has_value());
  EXPECT_FALSE(settings.get_bool("enable_damage").has_value());
  settings.set("name", "");
  EXPECT_EQ(settings.get("name"), "");
  // An empty optional is not equal to false, so this proves both that a value is present and that
  // the empty text reads as false.
  EXPECT_EQ(settings.get_bool("name"), false);
  settings.set("enable_damage", "false");
  EXPECT_EQ(settings.get_bool("enable_damage"), false);  // false, not nothing
  settings.remove("enable_damage");
  EXPECT_FALSE(settings.get("enable_damage").has_value());
}

TEST(Settings, SetIsVisibleAtOnceAndBoolsWriteTrueFalse) {
  Settings settings;
  settings.set("day_speed", "72");
  EXPECT_EQ(settings.get("day_speed"), "72");
  settings.set("day_speed", "0");
  EXPECT_EQ(settings.get("day_speed"), "0");
  settings.set_bool("creative_mode", true);
  EXPECT_EQ(settings.get("creative_mode"), "true");
  settings.set_bool("creative_mode", false);
  EXPECT_EQ(settings.get("creative_mode"), "false");
  EXPECT_TRUE(settings.get_bool_or("unset", true));
  // The fallback answers only for a key without a value; a stored "false" wins over a fallback of
  // true.
  EXPECT_FALSE(settings.get_bool_or("creative_mode", true));
}

TEST_F(SettingsFiles, DefaultsAnswerOnlyWhereNothingIsSetAndAreNeverWritten) {
  Settings settings;
  settings.set_default("trovelle_lite", "true");
  settings.set_default("day_speed", "72");
  EXPECT_EQ(settings.get("trovelle_lite"), "true");
  EXPECT_EQ(settings.get_bool("trovelle_lite"), true);
  EXPECT_TRUE(settings.get_bool_or("trovelle_lite", false));
  EXPECT_FALSE(settings.get("unset").has_value());

  settings.set("trovelle_lite", "false");  // a set value wins
  EXPECT_EQ(settings.get("trovelle_lite"), "false");
  EXPECT_EQ(settings.get_bool("trovelle_lite"), false);
  EXPECT_FALSE(settings.get_bool_or("trovelle_lite", true));
  // day_speed has only a default, so it is missing here and from the file written below.
  EXPECT_EQ(settings.all(), (std::map<std::string, std::string>{{"trovelle_lite", "false"}}));

  settings.set_config_path(dir_ / "quillanth.conf");
  ASSERT_TRUE(settings.write());
  EXPECT_EQ(read(dir_ / "quillanth.conf"), "trovelle_lite = false\n");

  settings.remove("trovelle_lite");  // the default answers again
  EXPECT_EQ(settings.get_bool("trovelle_lite"), true);
  EXPECT_TRUE(settings.all().empty());
}

TEST(Settings, BooleanReadingOfTexts) {
  // Words count without regard to case or outer spaces, and only as a whole, so "truely" is false.
  // Other text counts as a number, true when it is not zero: "-2.5" and "0x1" are true, "0.0" is
  // false. Text that is neither, such as "y", is false, and so is "nan".
  const struct {
    const char* text;
    bool value;
  } cases[] = {
      {"true", true}, {"TRUE", true}, {"Yes", true},    {"on", true},     {"1", true},
      {"-2.5", true}, {"0x1", true},  {" true ", true}, {"false", false}, {"0", false},
      {"0.0", false}, {"no", false},  {"off", false},   {"", false},      {"truely", false},
      {"nan", false}, {"y", false},
  };
  Settings settings;
  for (const auto& c : cases) {
    EXPECT_EQ(text_is_true(c.text), c.value) << c.text;
    // The same text also goes through the store, so that get_bool and text_is_true cannot drift
    // apart.
    settings.set("k", c.text);
    EXPECT_EQ(settings.get_bool("k"), c.value) << c.text;
  }
}

TEST_F(SettingsFiles, WriteAndReadBackEveryValue) {
  Settings settings;
  settings.set("name", "singleplayer");
  settings.set("empty", "");
  // A plain one-line value loses its outer spaces when read, so this one comes back whole only if
  // it is written in another form.
  settings.set("spaced", "  padded value ");
  settings.set("lines", "first\nsecond\n\nlast");
  // The value itself begins with the three quotes that open a long value, so writing it as a plain
  // line would be read as the start of one.
  settings.set("marks", R"("""quoted)");
  settings.set("with_eq", "a = b # not a comment");
  settings.set_config_path(dir_ / "quillanth.conf");
  ASSERT_TRUE(settings.write());
  EXPECT_EQ(files_in_dir(), 1u);  // no temporary left behind

  Settings back;
  ASSERT_TRUE(back.read_file(dir_ / "quillanth.conf"));
  EXPECT_EQ(back.all(), settings.all());
}

TEST_F(SettingsFiles, WritesKeyValueLinesInKeyOrder) {
  Settings settings;
  settings.set("b", "2");
  settings.set("a", "one two");
  settings.set("m", "x\ny");
  settings.set_config_path(dir_ / "out.conf");
  ASSERT_TRUE(settings.write());
  // Keys set as b, a, m come out sorted. The value of m holds a line break, so it is written as a
  // long value: three quotes after the equals sign, the lines as they are, then three quotes on a
  // line of their own.
  EXPECT_EQ(read(dir_ / "out.conf"), "a = one two\nb = 2\nm = \"\"\"\nx\ny\n\"\"\"\n");
}

TEST_F(SettingsFiles, WriteReplacesTheOldFileAndFailsCleanly) {
  Settings settings;
  EXPECT_FALSE(settings.write());  // no path yet
  put(dir_ / "c.conf", "old = 1\n");
  settings.set("new", "2");
  settings.set_config_path(dir_ / "c.conf");
  ASSERT_TRUE(settings.write());
  EXPECT_EQ(read(dir_ / "c.conf"), "new = 2\n");
  // The parent folder does not exist, and writing does not create it.
  settings.set_config_path(dir_ / "missing" / "c.conf");
  EXPECT_FALSE(settings.write());
  // Here a missing file is a failure, while SettingsFile::read takes it as a file without entries.
  EXPECT_FALSE(Settings().read_file(dir_ / "nothing.conf"));
}

TEST_F(SettingsFiles, ChangedCountsNewValuesAndRemovalsUntilAWriteSavesThem) {
  Settings settings;
  EXPECT_FALSE(settings.changed());
  settings.set("a", "1");
  EXPECT_TRUE(settings.changed());
  // Clears the flag without writing anything, so the next checks start from a saved state.
  settings.mark_saved();
  settings.set("a", "1");
  settings.remove("nothing");
  EXPECT_FALSE(settings.changed()) << "the same value again, or removing an unset key";
  // Going from "1" to an empty value is a change, since empty is a value and not the same as
  // unset.
  settings.set("a", "");
  EXPECT_TRUE(settings.changed());
  settings.mark_saved();
  settings.remove("a");
  EXPECT_TRUE(settings.changed());

  settings.set_config_path(dir_ / "missing" / "c.conf");
  EXPECT_FALSE(settings.write());
  EXPECT_TRUE(settings.changed()) << "a failed write saves nothing";
  settings.set_config_path(dir_ / "c.conf");
  ASSERT_TRUE(settings.write());
  EXPECT_FALSE(settings.changed());
}

TEST(SettingsFile, ParsesCommentsBlanksLongValuesAndSkipsBadLines) {
  // A plain line is split at its first equals sign and both sides are trimmed, carriage return
  // included, so description keeps "A game = fun". A line with no equals sign or no key is skipped
  // and reading goes on. Between the triple quotes lines are taken raw, so the leading spaces and
  // the "#" stay, and the line break before the closing quotes is not part of the value.
  const auto file = SettingsFile::parse(
      "# a comment\n"
      "\n"
      "name = Quillanth Game  \r\n"
      "  description=A game = fun\n"
      "this line has no equals sign\n"
      " = no key\n"
      "   # indented comment = ignored\n"
      "enable_mod_config = true\n"
      "text = \"\"\"\n"
      "  first line\n"
      "# not a comment inside\n"
      "\"\"\"\n"
      "empty =\n"
      "name = second wins\n");
  // Entries keep the order of the file. The second "name" replaces the value but stays at the
  // place of the first, so it is still listed before description.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"name", "second wins"},
      {"description", "A game = fun"},
      {"enable_mod_config", "true"},
      {"text", "  first line\n# not a comment inside"},
      {"empty", ""},
  };
  EXPECT_EQ(file.entries(), expected);
  EXPECT_EQ(file.get("enable_mod_config"), "true");
  EXPECT_FALSE(file.get("missing").has_value());
}

TEST(SettingsFile, UnterminatedLongValueIsDropped) {
  const auto file = SettingsFile::parse("a = 1\nb = \"\"\"\nline\nc = 3\n");
  EXPECT_EQ(file.get("a"), "1");
  EXPECT_FALSE(file.get("b").has_value());
  EXPECT_FALSE(file.get("c").has_value());  // taken as part of b's unfinished value
}

TEST_F(SettingsFiles, FileReadsMissingAsEmptyAndWritesBack) {
  EXPECT_TRUE(SettingsFile::read(dir_ / "absent.conf").entries().empty());
  SettingsFile file;
  file.set("gameid", "quillanth");
  file.set("seed", "123");
  file.set("gameid", "other");
  ASSERT_TRUE(file.write(dir_ / "world.conf"));
  EXPECT_EQ(read(dir_ / "world.conf"), "gameid = other\nseed = 123\n");
  EXPECT_EQ(SettingsFile::read(dir_ / "world.conf").entries(), file.entries());
}

// Rewriting a file keeps every line it had in its place, as it was, but for the lines of the
// keys that changed; new keys go after the last line that reads.
TEST(SettingsFile, RewriteKeepsCommentsAndUnreadableLinesInTheirPlace) {
  // One rewrite: `before` is parsed, `key` is set to `value`, and the text must then equal `after`
  // byte for byte.
  struct Case {
    const char* what;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  };
  // A few cases follow from how the reader works. Of a key given twice, the last line is changed
  // because that is the one that counts. A new key goes before an unfinished long value, because
  // after it the line would be swallowed as part of that value. Untouched lines keep their "\r\n"
  // while an added line ends in a plain "\n".
  const Case cases[] = {
      {"comments and blank lines", "# the world\n\ngameid = quillanth\n", "seed", "5",
       "# the world\n\ngameid = quillanth\nseed = 5\n"},
      {"a changed key keeps its place", "# head\nname = old\n# tail\n", "name", "new",
       "# head\nname = new\n# tail\n"},
      {"spacing of untouched lines", "  gameid   =   quillanth  \n", "seed", "1",
       "  gameid   =   quillanth  \nseed = 1\n"},
      {"a key with a carriage return", "a\rb = 1\nno equals sign\n = no key\n", "seed", "1",
       "a\rb = 1\nno equals sign\n = no key\nseed = 1\n"},
      {"line ends of the file", "a = 1\r\n# c\r\n", "b", "2", "a = 1\r\n# c\r\nb = 2\n"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "a = 1\n",
       "b", "2",
       "\xEF\xBB\xBF"
       "a = 1\nb = 2\n"},
      {"the last of a twice-given key", "a = 1\na = 2\n", "a", "3", "a = 1\na = 3\n"},
      {"an unfinished long value and all after it", "a = 1\nb = \"\"\"\nline\nc = 3\n", "seed", "7",
       "a = 1\nseed = 7\nb = \"\"\"\nline\nc = 3\n"},
      {"a long value", "text = \"\"\"\n  kept\n\"\"\"\n", "text", "two\nlines",
       "text = \"\"\"\ntwo\nlines\n\"\"\"\n"},
  };
  for (const Case& c : cases) {
    SettingsFile file = SettingsFile::parse(c.before);
    const auto before = file.entries();
    EXPECT_EQ(file.to_text().value(), c.before) << c.what << ": unchanged, it is written as read";
    file.set(c.key, c.value);
    const Result<std::string> text = file.to_text();
    ASSERT_TRUE(text.ok()) << c.what << ": " << text.error();
    EXPECT_EQ(*text, c.after) << c.what;
    // Parsing the result again shows that the new value is also what a reader gets, not just text
    // that looks right.
    EXPECT_EQ(SettingsFile::parse(*text).get(c.key), c.value) << c.what;
  }
}

// A key or value that the reader would not give back is refused, and nothing is written.
TEST_F(SettingsFiles, KeysAndValuesThatWouldNotReadBackAreRefused) {
  // Each pair would come back different or not at all. "a=b" would split at its first equals sign,
  // "#a" would be a comment, " a" would lose its space, and a line of three quotes inside a value
  // would end it early. Values with a carriage return at the end of a line are refused too.
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty key"}, {"a=b", "1"},          {"a\nb", "1"},         {"#a", "1"},
      {" a", "1"},       {"a", "x\n\"\"\"\ny"}, {"a", "crlf\r\nline"}, {"a", "ends in\r"},
  };
  for (const auto& [key, value] : cases) {
    put(dir_ / "world.conf", "# kept\ngameid = quillanth\n");
    SettingsFile file = SettingsFile::read(dir_ / "world.conf");
    // set() takes any key and value without complaint; the refusal comes only when text is made
    // from them, in to_text() or write().
    file.set(key, value);
    EXPECT_FALSE(file.to_text().ok()) << escape_control_chars(key);
    EXPECT_FALSE(file.write(dir_ / "world.conf").ok()) << escape_control_chars(key);
    EXPECT_EQ(read(dir_ / "world.conf"), "# kept\ngameid = quillanth\n");
    // A refused write must not leave a temporary file beside the old one either.
    EXPECT_EQ(files_in_dir(), 1u);

    Settings settings;
    settings.set(key, value);
    settings.set_config_path(dir_ / "world.conf");
    EXPECT_FALSE(settings.write().ok()) << escape_control_chars(key);
    EXPECT_EQ(read(dir_ / "world.conf"), "# kept\ngameid = quillanth\n");
  }
  // At the head of a file, a key starting with a byte-order mark would read without it.
  SettingsFile file;
  // The literal is split after the mark because a hex escape takes in every hex digit that follows
  // it, and "a" is one.
  file.set(
      "\xEF\xBB\xBF"
      "a",
      "1");
  EXPECT_FALSE(file.to_text().ok());
}

TEST_F(SettingsFiles, StoreWriteKeepsTheFilesCommentsAndDropsRemovedKeys) {
  put(dir_ / "quillanth.conf", "# my settings\nname = ann\nold = 1\n# the end\n");
  Settings settings;
  ASSERT_TRUE(settings.read_file(dir_ / "quillanth.conf"));
  settings.set_config_path(dir_ / "quillanth.conf");
  // One change of each kind: name is altered in its place, old loses its whole line, and
  // creative_mode is added at the end. Both comment lines must come through untouched.
  settings.set("name", "bob");
  settings.remove("old");
  settings.set("creative_mode", "true");
  ASSERT_TRUE(settings.write().ok());
  EXPECT_EQ(read(dir_ / "quillanth.conf"),
            "# my settings\nname = bob\n# the end\ncreative_mode = true\n");
}

TEST_F(SettingsFiles, StoreWriteLeavesAFileItCannotReadAlone) {
  // A folder with something in it stands where the file should be, so it can neither be read as
  // text nor be replaced by renaming a file over it. The last check shows that the failed write
  // did not clear it away.
  std::filesystem::create_directories(dir_ / "quillanth.conf" / "inside");
  Settings settings;
  settings.set("name", "ann");
  settings.set_config_path(dir_ / "quillanth.conf");
  EXPECT_FALSE(settings.write().ok());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "quillanth.conf" / "inside"));
}

}  // namespace
}  // namespace engine
