// A module includes only its own headers and those of lower floors. The floors, from the top:
// app and navelo 9; ui 8; launcher 7 (it waits for speech to end); speech 6; ptvoice, diphone
// and mbrola 5; sound and net 4; console 3; settings 2; platform 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, int> kFloors = {
    {"app", 9},     {"navelo", 9}, {"ui", 8},    {"launcher", 7}, {"speech", 6},   {"ptvoice", 5},
    {"diphone", 5}, {"mbrola", 5}, {"sound", 4}, {"net", 4},      {"console", 3}, {"settings", 2},
    {"platform", 1},
};

// "ui/menu.cpp:12 includes app/browse.h" for each include that breaks the rule, and a line for
// each folder or included folder that has no floor yet (a new module must be given one).
std::vector<std::string> FloorViolations(const fs::path& root) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<std::string> violations;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string name = relative.generic_string();
    const std::string module = relative.begin()->string();
    const auto own = kFloors.find(module);
    if (relative.has_parent_path() && own == kFloors.end()) {
      violations.push_back(name + " lies in a folder without a floor");
      continue;
    }
    std::ifstream file(entry.path());
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string included = match[1];
      const size_t slash = included.find('/');
      if (slash == std::string::npos) continue;  // a library's header or one beside the file
      const std::string folder = included.substr(0, slash);
      const auto target = kFloors.find(folder);
      const std::string where = name + ":" + std::to_string(number) + " includes " + included;
      if (target == kFloors.end()) {
        // <curl/curl.h> and the like; a quoted include names a folder of ours.
        if (line.find('"') != std::string::npos) violations.push_back(where + " (a folder without a floor)");
        continue;
      }
      if (own == kFloors.end() || folder == module) continue;
      if (target->second >= own->second) violations.push_back(where);
    }
  }
  std::sort(violations.begin(), violations.end());
  return violations;
}

class FloorFixture : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("floors_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& name, const std::string& content) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << content;
  }
  fs::path root_;
};

TEST_F(FloorFixture, ClimbsSidewaysStepsAndFoldersWithoutAFloorAreFound) {
  Write("console/text.h", "#include <string>\n#include \"console/keyboard.h\"\n#include \"platform/paths.h\"\n");
  Write("speech/engines/espeak.cpp", "#include <espeak-ng/speak_lib.h>\n#include \"sound/wave.h\"\n");
  Write("ui/menu.cpp", "// #include \"app/browse.h\" in a comment is no include\n#  include \"app/browse.h\"\n");
  Write("diphone/diphone.cpp", "#include \"speech/speak.h\"\n");
  Write("ptvoice/voice.cpp", "#include <diphone/diphone.h>\n");
  Write("app/main.cpp", "#include \"gadgets/widget.h\"\n#include \"navelo/reader.h\"\n");
  Write("gadgets/widget.h", "#pragma once\n");
  EXPECT_EQ(FloorViolations(root_), (std::vector<std::string>{
                                        "app/main.cpp:1 includes gadgets/widget.h (a folder without a floor)",
                                        "app/main.cpp:2 includes navelo/reader.h",
                                        "diphone/diphone.cpp:1 includes speech/speak.h",
                                        "gadgets/widget.h lies in a folder without a floor",
                                        "ptvoice/voice.cpp:1 includes diphone/diphone.h",
                                        "ui/menu.cpp:2 includes app/browse.h",
                                    }));
}

TEST(Floors, NoIncludeOfTheProgramClimbs) {
  const std::vector<std::string> violations = FloorViolations(KALIMO_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << testing::PrintToString(violations);
}

}  // namespace
