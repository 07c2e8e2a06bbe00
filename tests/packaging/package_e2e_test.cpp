// The Debian package: made by cpack from the build tree (into the test's own directory), its
// control fields and files read with dpkg-deb, then unpacked with `dpkg-deb -x` into a
// temporary root, from which usr/bin/tavirel starts in a real terminal and speaks its greeting.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "packaging/installed_program.h"
#include "support/e2e_support.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

// The control file's fields (a continued field, like Description, keeps its first line).
std::map<std::string, std::string> ControlFields(const std::string& control) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : e2e::Lines(control)) {
    const size_t colon = line.find(": ");
    if (line.empty() || line[0] == ' ' || colon == std::string::npos) continue;
    fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return fields;
}

// The package's paths ("usr/bin/tavirel"), each with the owner and mode dpkg-deb shows.
struct PackagedFile {
  std::string mode;
  std::string owner;
};
std::map<std::string, PackagedFile> PackagedFiles(const std::string& listing) {
  std::map<std::string, PackagedFile> files;
  std::istringstream in(listing);
  std::string mode, owner, size, date, time, path;
  while (in >> mode >> owner >> size >> date >> time >> path) {
    if (path.starts_with("./")) path.erase(0, 2);
    if (!path.empty() && path.back() == '/') path.pop_back();
    files[path] = {mode, owner};
  }
  return files;
}

TEST(DebianPackage, MadeFromTheBuildTreeNamesWhatItNeedsAndRunsWhereItIsUnpacked) {
  if (e2e::DataRecording("tavirel/QBINIC").empty()) GTEST_SKIP() << "the message recordings are not built";
  if (!std::filesystem::exists(KALIMO_DATA "/orevatts/br4")) GTEST_SKIP() << "no built diphone database";
  testing_support::ScratchDir scratch;
  const std::string log = scratch.path() + "/cpack.log";
  ASSERT_EQ(std::system((Quote(KALIMO_CPACK) + " --config " + Quote(KALIMO_BUILD_DIR "/CPackConfig.cmake") + " -B " +
                         Quote(scratch.path() + "/package") + " > " + Quote(log) + " 2>&1")
                            .c_str()),
            0)
      << ReadFile(log);
  const std::string architecture = e2e::TrimLineEnds(e2e::Shell("dpkg --print-architecture"));
  const std::string package =
      scratch.path() + "/package/tavirel_" KALIMO_VERSION "_" + architecture + ".deb";
  ASSERT_TRUE(std::filesystem::exists(package)) << ReadFile(log);

  {
    SCOPED_TRACE("control fields");
    const std::string control = e2e::Shell("dpkg-deb -f " + Quote(package));
    std::map<std::string, std::string> fields = ControlFields(control);
    EXPECT_EQ(fields["Package"], "tavirel");
    EXPECT_EQ(fields["Version"], KALIMO_VERSION);
    EXPECT_EQ(fields["Architecture"], architecture);
    EXPECT_EQ(fields["Section"], "sound");
    EXPECT_TRUE(std::regex_match(fields["Maintainer"], std::regex(".+ <[^ @]+@[^ @]+>"))) << fields["Maintainer"];
    EXPECT_FALSE(fields["Description"].empty());
    EXPECT_NE(control.find("\n .\n"), std::string::npos) << "a description in paragraphs\n" << control;
    EXPECT_NE(control.find("portugu\xC3\xAAs do Brasil"), std::string::npos) << "a line in Portuguese\n" << control;
    // What the programs link, by the names of the libraries' packages, and what runs beside them.
    const std::string& depends = fields["Depends"];
    for (const char* needed : {"libsdl2-2\\.0-0 ", "libsdl2-ttf-2\\.0-0 ", "libcurl[34]", "libespeak-ng1 ",
                               "libxml2 ", "libspeechd2 ", "libssl3", "libc6 ", "espeak-ng-data", "xdg-utils",
                               "fonts-dejavu-core", "libpoppler-glib8 ", "libpoppler-cpp0v5 ", "libtesseract5 "}) {
      EXPECT_TRUE(std::regex_search(depends, std::regex(std::string("(^|, )") + needed))) << needed << " in " << depends;
    }
    EXPECT_EQ(fields["Recommends"], "speech-dispatcher, brltty, chromium-headless-shell, tesseract-ocr-por");
  }

  {
    SCOPED_TRACE("files");
    const std::map<std::string, PackagedFile> files = PackagedFiles(e2e::Shell("dpkg-deb -c " + Quote(package)));
    for (const char* path :
         {"usr/bin/tavirel", "usr/bin/navelo", "usr/lib/kalimo/libkalimo_mbrola.so", "usr/share/kalimo/KALIMO.INI",
          "usr/share/kalimo/som/tavirel/QBINIC.wav", "usr/share/applications/tavirel.desktop",
          "usr/share/man/man1/tavirel.1.gz", "usr/share/man/man1/navelo.1.gz",
          "usr/share/man/pt_BR/man1/tavirel.1.gz", "usr/share/man/pt_BR/man1/navelo.1.gz",
          "usr/share/doc/tavirel/copyright", "usr/share/doc/tavirel/changelog.gz", "usr/share/doc/tavirel/guia.html",
          "usr/share/doc/tavirel/guia.txt"}) {
      EXPECT_TRUE(files.count(path)) << path;
    }
    std::set<std::string> programs;
    for (const auto& [path, file] : files) {
      EXPECT_TRUE(path == "usr" || path.starts_with("usr/")) << path << " lies outside /usr";
      EXPECT_EQ(file.owner, "root/root") << path;
      if (file.mode.starts_with("d")) {
        EXPECT_EQ(file.mode, "drwxr-xr-x") << path;
      } else if (path.starts_with("usr/bin/")) {
        EXPECT_EQ(file.mode, "-rwxr-xr-x") << path;
        programs.insert(path);
      } else {
        EXPECT_EQ(file.mode, "-rw-r--r--") << path;
      }
    }
    EXPECT_EQ(programs, (std::set<std::string>{"usr/bin/navelo", "usr/bin/tavirel"})) << "no test or tool programs";
  }

  // Unpacked as dpkg would, into a root of the test's own: the program finds its data, and the
  // Portuguese voice its renderer, through their own place, with nothing of the build tree in
  // reach.
  const std::string root = scratch.path() + "/raiz";
  ASSERT_EQ(e2e::Shell("dpkg-deb -x " + Quote(package) + " " + Quote(root) + " && echo ok"), "ok\n");
  const std::string program = root + "/usr/bin/tavirel";
  const e2e::Finished version = e2e::RunWithoutTerminal({program, "--version"}, {}, scratch.path());
  EXPECT_EQ(version.output, "tavirel " KALIMO_VERSION "\n");
  install_test::ExpectGreetingHeardAndCleanEnd(program, scratch.path(), "kalimo-package",
                                               "[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=3\n");
}

}  // namespace
