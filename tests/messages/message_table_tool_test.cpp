// The tool that makes the program's table and typed keys from the message catalogues: the
// entries of every catalogue in order, each text in Windows-1252, and a key in two catalogues
// or a text Windows-1252 cannot hold stops the build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class MessageTableTool : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("message_table_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream file(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The tool's exit code on the given catalogues.
  int Run(const std::string& catalogues) const {
    const std::string command = std::string(MAKE_MESSAGE_TABLE) + " " + (dir_ / "table.cpp").string() + " " +
                                (dir_ / "keys.h").string() + " " + catalogues + " 2>" + (dir_ / "errors").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(MessageTableTool, EveryCatalogueGivesItsEntriesInOrderInWindows1252) {
  Write("messages.txt", "QBUM  \"S\xC3\xB3 um \"  S\xC3\xB3 um\n");
  Write("sentences.txt", "# blanks\nQBDOIS  \"Erro {1}: {2}.\"  Erro {1}: {2}.\n");
  ASSERT_EQ(Run(Path("messages.txt") + " " + Path("sentences.txt")), 0) << Read("errors");
  const std::string keys = Read("keys.h");
  EXPECT_NE(keys.find("  QBUM,\n  QBDOIS,\n"), std::string::npos) << keys;
  const std::string table = Read("table.cpp");
  // "ó" is byte 0xF3 (octal 363); the screen text keeps its blank, the spoken one is trimmed.
  EXPECT_NE(table.find("{\"QBUM\", \"S\\363 um \", \"S\\363 um\"},"), std::string::npos) << table;
  EXPECT_NE(table.find("{\"QBDOIS\", \"Erro {1}: {2}.\", \"Erro {1}: {2}.\"},"), std::string::npos) << table;
}

TEST_F(MessageTableTool, AKeyInTwoCataloguesOrATextBeyondWindows1252StopsTheBuild) {
  Write("messages.txt", "QBUM  \"Um\"  Um\n");
  Write("twice.txt", "QBUM  \"Outro\"  Outro\n");
  EXPECT_EQ(Run(Path("messages.txt") + " " + Path("twice.txt")), 1);
  EXPECT_NE(Read("errors").find("QBUM is in an earlier catalogue too"), std::string::npos) << Read("errors");

  Write("greek.txt", "QBGREGO  \"Alfa\"  \xCE\xB1\n");  // spoken as a Greek letter
  EXPECT_EQ(Run(Path("greek.txt")), 1);
  EXPECT_NE(Read("errors").find("the spoken text is not Windows-1252 text"), std::string::npos) << Read("errors");
}

}  // namespace
