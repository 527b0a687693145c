/*
 * Runs the open and close pair for quillanth.conf against a fresh temporary folder per test. Each
 * test opens the file into an engine::Settings, may change a setting, closes, then checks the disk
 * and the messages gathered in err_.
 */
#include "app/settings_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and dir_ can take the path
    // only after the call.
    std::string pattern = (fs::temp_directory_path() / "quillanth-conf-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  [[nodiscard]] std::string read(const fs::path& path) const {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  std::ostringstream err_;
};

TEST_F(SettingsFileTest, WrittenBackOnlyWhenASettingChanged) {
  std::ofstream(dir_ / "quillanth.conf") << "# mine\nname = Sam\n";
  engine::Settings settings;
  const SettingsFile file = open_settings_file(settings, dir_, err_, "going on");
  EXPECT_EQ(settings.get("name"), "Sam");
  close_settings_file(settings, file, err_);
  // Comparing the raw text means that even a rewrite with the same values fails if it drops "#
  // mine".
  EXPECT_EQ(read(dir_ / "quillanth.conf"), "# mine\nname = Sam\n") << "nothing changed";

  settings.set("port", "30001");
  close_settings_file(settings, file, err_);
  engine::Settings back;
  // Values are compared through a second Settings, so the layout of the rewritten file is left
  // open.
  ASSERT_TRUE(back.read_file(dir_ / "quillanth.conf"));
  EXPECT_EQ(back.all(), settings.all());
  EXPECT_EQ(err_.str(), "");
}

TEST_F(SettingsFileTest, AMissingFileAndFolderAreMadeWhenSomethingChanged) {
  engine::Settings settings;
  const SettingsFile file = open_settings_file(settings, dir_ / "new", err_, "going on");
  settings.set("name", "Sam");
  close_settings_file(settings, file, err_);
  EXPECT_EQ(read(dir_ / "new" / "quillanth.conf"), "name = Sam\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(SettingsFileTest, AFolderInItsPlaceIsReportedAndLeftAlone) {
  // The inner folder lets the last checks tell whether closing removed or replaced the outer one.
  fs::create_directories(dir_ / "quillanth.conf" / "inside");
  engine::Settings settings;
  const SettingsFile file = open_settings_file(settings, dir_, err_, "going on without it");
  EXPECT_FALSE(file.writable);
  EXPECT_EQ(err_.str(), "quillanth: cannot read " + (dir_ / "quillanth.conf").string() +
                            " (it is not a file); going on without it\n");
  // Without a changed setting, close would have no reason to write and the checks below would
  // prove little.
  settings.set("name", "Sam");
  close_settings_file(settings, file, err_);
  EXPECT_TRUE(fs::is_directory(dir_ / "quillanth.conf" / "inside"));
  EXPECT_FALSE(fs::exists(dir_ / "quillanth.conf.tmp"));
}

}  // namespace
}  // namespace cli
