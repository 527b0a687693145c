/*
 * Exercises write_file_atomic and read_file_bounded on real files in temporary folders. The write
 * tests look at the folder as well as at the returned status, so that a leftover or damaged file
 * is noticed even when the status is right. The read test runs a table of names and bounds and
 * compares either the content or the failure through one variant.
 */
#include "engine/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <variant>

#include "testkit/test_app.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Every name in the folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so two listings of an unchanged folder could compare
  // unequal without this sort.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomic, CreatesAndReplacesWithNothingLeftBeside) {
  testkit::TempDir dir;
  const fs::path file = dir.path() / "world.conf";
  ASSERT_TRUE(write_file_atomic(file, "first\n").ok());
  EXPECT_EQ(testkit::read_file(file), "first\n");
  // The explicit length keeps the zero byte and the b after it; built from the literal alone, the
  // string would end after "a".
  ASSERT_TRUE(write_file_atomic(file, std::string("a\0b", 3)).ok());
  EXPECT_EQ(testkit::read_file(file), std::string("a\0b", 3));
  // The file held three bytes before, so reading back nothing shows that old content is not left
  // behind a shorter write.
  ASSERT_TRUE(write_file_atomic(file, "").ok());
  EXPECT_EQ(testkit::read_file(file), "");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"world.conf"}));
}

// Folders and files in the way make the write fail with a reason; whatever was there stays,
// and no temporary file is left behind.
TEST(WriteFileAtomic, FailureLeavesTheTargetAndRemovesTheTemporaryFile) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, which lets each row bring
    // its own setup.
    void (*arrange)(const fs::path& dir);
    const char* target;  // relative to the folder
    const char* reason;  // in the message
  };
  const Case cases[] = {
      {"the target is a folder",
       [](const fs::path& dir) { fs::create_directories(dir / "data" / "inside"); }, "data",
       "cannot replace"},
      {"a folder holds the temporary file's name",
       [](const fs::path& dir) {
         testkit::write_file(dir / "data", "old");
         // The temporary name is the target's name with .tmp added. A folder there cannot be
         // opened as a file, and with something inside it a plain remove fails too.
         fs::create_directories(dir / "data.tmp" / "inside");
       },
       "data", "cannot create"},
      {"the target's folder is missing", [](const fs::path&) {}, "missing/data", "cannot create"},
      {"the target's folder is a file",
       [](const fs::path& dir) { testkit::write_file(dir / "plain", "old"); }, "plain/data",
       "cannot create"},
  };
  for (const Case& c : cases) {
    testkit::TempDir dir;
    c.arrange(dir.path());
    // Taken after arrange, so the later comparison covers just what the write did.
    const std::vector<std::string> before = names_in(dir.path());
    const Status written = write_file_atomic(dir.path() / c.target, "new");
    EXPECT_FALSE(written.ok()) << c.what;
    EXPECT_NE(written.error.find(c.reason), std::string::npos) << c.what << ": " << written.error;
    EXPECT_EQ(names_in(dir.path()), before) << c.what;
    if (fs::is_regular_file(dir.path() / "data")) {
      EXPECT_EQ(testkit::read_file(dir.path() / "data"), "old") << c.what;
    }
    // names_in lists the top level only, so the child is looked up separately to show that the
    // folder was not emptied.
    if (fs::is_directory(dir.path() / "data")) {
      EXPECT_TRUE(fs::exists(dir.path() / "data" / "inside")) << c.what;
    }
    if (fs::is_directory(dir.path() / "data.tmp")) {
      EXPECT_TRUE(fs::exists(dir.path() / "data.tmp" / "inside")) << c.what;
    }
  }
}

TEST(WriteFileAtomic, LinkInTheTemporaryFilesPlaceIsNotWrittenThrough) {
  testkit::TempDir dir;
  testkit::write_file(dir.path() / "elsewhere", "keep");
  // The link sits at the temporary name and leads to an existing file, so an ordinary open for
  // writing would follow it and overwrite "elsewhere".
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "data.tmp");
  EXPECT_FALSE(write_file_atomic(dir.path() / "data", "new").ok());
  EXPECT_EQ(testkit::read_file(dir.path() / "elsewhere"), "keep");
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST(ReadFileBounded, ReadsRegularFilesUpToTheBoundAndRefusesTheRest) {
  testkit::TempDir dir;
  testkit::write_file(dir.path() / "ten", "0123456789");
  testkit::write_file(dir.path() / "empty", "");
  fs::create_directories(dir.path() / "folder");
  // Opening a pipe for reading normally blocks until a writer comes, and none does here: a reader
  // that waited would hang the test.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);

  using Read = std::variant<std::string, ReadFailure>;
  struct Case {
    const char* name;
    std::uintmax_t max;
    // Variants are equal only when they hold the same alternative, so the empty text of an empty
    // file cannot pass for a refusal.
    Read expected;
  };
  // The bound is inclusive: ten bytes are read with a maximum of 10 and refused with 9, and an
  // empty file passes even with 0.
  const Case cases[] = {
      {"ten", 10, std::string("0123456789")},
      {"ten", 9, ReadFailure::too_large},
      {"empty", 0, std::string()},
      {"missing", 100, ReadFailure::cannot_open},
      {"folder", 100, ReadFailure::cannot_open},
      {"fifo", 100, ReadFailure::cannot_open},  // refused, and without waiting for a writer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_file_bounded(dir.path() / c.name, c.max), c.expected) << c.name << " " << c.max;
  }
}

}  // namespace
}  // namespace engine
