#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kalimo_paths_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Som" / "Letras");
    std::ofstream(root_ / "Som" / "Letras" / "qboque.wav") << "x";
    platform::SetDataDir(root_.string());
  }
  void TearDown() override {
    platform::SetDataDir("");
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(PathsTest, DefaultPathsMapUnderTheDataDirectory) {
  const std::string data = root_.string() + "/";
  EXPECT_EQ(platform::MapDefaultPath("c:\\tesmar\\som\\letras\\"), data + "som\\letras\\");
  EXPECT_EQ(platform::MapDefaultPath("C:\\TESMAR\\navelo.exe"), data + "navelo.exe");
  EXPECT_EQ(platform::MapDefaultPath("c:/tesmar/x"), data + "x");
  // Only the whole directory name counts.
  EXPECT_EQ(platform::MapDefaultPath("c:\\tesmarx\\a"), "c:\\tesmarx\\a");
  EXPECT_EQ(platform::MapDefaultPath("/usr/share"), "/usr/share");
}

TEST_F(PathsTest, NamesAreFoundWithoutRegardToCase) {
  const std::string wanted = (root_ / "Som" / "Letras" / "qboque.wav").string();
  EXPECT_EQ(platform::NativePath("c:\\tesmar\\som\\letras\\QBOQUE.wav"), wanted);
  EXPECT_TRUE(platform::FileExists("c:\\tesmar\\SOM\\letras\\QBOQUE.WAV"));
  EXPECT_TRUE(platform::DirectoryExists("c:\\tesmar\\som\\LETRAS\\"));
  EXPECT_FALSE(platform::FileExists("c:\\tesmar\\som\\letras\\missing.wav"));
  EXPECT_FALSE(platform::FileExists("c:\\tesmar\\som\\letras"));  // a directory, not a file
}

TEST_F(PathsTest, ProgramTextNamesBecomeUtf8) {
  fs::create_directories(root_ / "m\xC3\xBAsica");
  EXPECT_TRUE(platform::DirectoryExists(root_.string() + "/M\xDAsica"));  // Windows-1252 "Música"
}

TEST(Paths, TrailingSeparator) {
  EXPECT_EQ(platform::WithTrailingSeparator(""), "");
  EXPECT_EQ(platform::WithTrailingSeparator("a"), "a/");
  EXPECT_EQ(platform::WithTrailingSeparator("a/"), "a/");
  EXPECT_EQ(platform::WithTrailingSeparator("a\\"), "a\\");
}

}  // namespace
