// A helper on two pipes of its own (descriptors 3 and 4), in its own process group: what it
// is sent comes back, a helper that has ended is told, and ending it ends what it started.
#include "platform/piped_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

TEST(PipedProcess, MessagesGoOnDescriptorThreeAndComeBackOnFour) {
  // The helper copies 3 to 4 and tells its standard descriptors are not ours.
  platform::PipedProcess child = platform::StartPipedProcess(
      "/bin/sh", {"-c", "test -t 0 || printf 'alone;' >&4; cat <&3 >&4"});
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(platform::WriteToChild(child, std::string("um\0dois\0", 8), 2000));
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answer.size() < 14 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_GE(platform::ReadFromChild(child, answer, 100), 0);
  }
  EXPECT_EQ(answer, std::string("alone;um\0dois\0", 14));
  platform::EndPipedProcess(child, 200);
  EXPECT_EQ(child.pid, 0);
  EXPECT_EQ(child.toChild, -1);
  EXPECT_FALSE(platform::WriteToChild(child, "x", 100));
}

TEST(PipedProcess, AnEndedHelperIsToldAndEndingOneEndsItsGroup) {
  platform::PipedProcess quick = platform::StartPipedProcess("/bin/sh", {"-c", "exit 0"});
  ASSERT_GT(quick.pid, 0);
  std::string nothing;
  int outcome = 0;
  for (int i = 0; i < 100 && outcome == 0; ++i) outcome = platform::ReadFromChild(quick, nothing, 100);
  EXPECT_EQ(outcome, -1) << "its end closes the pipe";
  // Writing to it fails instead of ending us with SIGPIPE.
  EXPECT_FALSE(platform::WriteToChild(quick, std::string(1 << 20, 'x'), 1000));
  platform::EndPipedProcess(quick, 100);

  // A helper that starts one of its own and ignores the request to end.
  platform::PipedProcess stubborn =
      platform::StartPipedProcess("/bin/sh", {"-c", "sleep 60 & echo $! >&4; trap '' TERM; wait"});
  ASSERT_GT(stubborn.pid, 0);
  std::string grandchild;
  for (int i = 0; i < 100 && grandchild.find('\n') == std::string::npos; ++i) {
    platform::ReadFromChild(stubborn, grandchild, 100);
  }
  const pid_t sleeper = static_cast<pid_t>(std::stol(grandchild));
  EXPECT_EQ(::getpgid(sleeper), stubborn.pid);
  platform::EndPipedProcess(stubborn, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The sleeper was killed with its group (it may linger as a zombie of init for a moment).
  std::string state;
  if (FILE* stat = std::fopen(("/proc/" + std::to_string(sleeper) + "/stat").c_str(), "r")) {
    char line[512] = {};
    if (std::fgets(line, sizeof line, stat)) state = line;
    std::fclose(stat);
  }
  const size_t close = state.rfind(')');
  EXPECT_TRUE(state.empty() || (close != std::string::npos && state.substr(close + 2, 1) == "Z")) << state;
}

}  // namespace

namespace {

// The helper's directories: of this process, in a per-user area no one else enters; those of
// a process killed outright are removed at the next start, those of a living one stay.
TEST(PipedProcess, DirectoriesOfEndedProcessesAreRemovedAndLivingOnesStay) {
  namespace fs = std::filesystem;
  char scratchPattern[] = "/tmp/piped-area-XXXXXX";
  ASSERT_NE(::mkdtemp(scratchPattern), nullptr);
  const std::string scratch = scratchPattern;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = before ? before : "";
  ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);

  const std::string mine = platform::MakeProcessDirectory("area", "engine-");
  ASSERT_FALSE(mine.empty());
  EXPECT_EQ(fs::path(mine).parent_path(), fs::path(scratch + "/area"));
  EXPECT_TRUE(fs::path(mine).filename().string().starts_with("engine-" + std::to_string(::getpid()) + "-"));
  struct stat status {};
  ASSERT_EQ(::stat((scratch + "/area").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // A child that made its directory and was killed before it could remove it.
  const pid_t child = ::fork();
  if (child == 0) {
    platform::MakeProcessDirectory("area", "engine-");
    ::raise(SIGKILL);
  }
  int childStatus = 0;
  ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
  const std::string left = scratch + "/area/engine-" + std::to_string(child) + "-";
  int leftBehind = 0;
  for (const auto& entry : fs::directory_iterator(scratch + "/area")) leftBehind += entry.path().string().starts_with(left);
  EXPECT_EQ(leftBehind, 1);
  fs::create_directories(scratch + "/area/outro-" + std::to_string(child) + "-x");  // not of this prefix
  fs::create_directories(scratch + "/area/engine-x-y");

  EXPECT_EQ(platform::RemoveDirectoriesOfEndedProcesses("area", "engine-"), 1);
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(scratch + "/area/outro-" + std::to_string(child) + "-x"));
  EXPECT_TRUE(fs::exists(scratch + "/area/engine-x-y"));
  for (const auto& entry : fs::directory_iterator(scratch + "/area")) EXPECT_FALSE(entry.path().string().starts_with(left));

  // An area that someone else could enter is not used.
  ::chmod((scratch + "/area").c_str(), 0777);
  EXPECT_EQ(platform::MakeProcessDirectory("area", "engine-"), "");

  if (before) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(scratch);
}

}  // namespace
