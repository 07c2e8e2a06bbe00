// Inputs watched by the main thread's wait (the braille display's connection): a descriptor
// with input, or a time that has passed, ends a wait and runs its procedure on this thread
// before the messages it posts are taken; watching again is the procedure's own choice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/messages.h"

namespace {

struct Seen {
  std::vector<bool> calls;  // readable, for each call
  std::thread::id thread;
};
Seen seen;

void OnReady(bool readable) {
  seen.calls.push_back(readable);
  seen.thread = std::this_thread::get_id();
  platform::PostMessage({platform::kMsgKeyDown, 0x41, 0});
}

// Takes every waiting message; the ids in order.
std::vector<uint32_t> Drain() {
  std::vector<uint32_t> ids;
  platform::Message message;
  while (platform::PeekMessage(message)) ids.push_back(message.id);
  return ids;
}

class InputWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearMessages();
    platform::SetInputHooks(nullptr, nullptr);
    seen = Seen{};
    ASSERT_EQ(::pipe(fds_), 0);
  }
  void TearDown() override {
    platform::StopWatchingInput(&OnReady);
    ::close(fds_[0]);
    ::close(fds_[1]);
    platform::ClearMessages();
  }
  int fds_[2] = {-1, -1};
};

TEST_F(InputWatchTest, InputEndsTheWaitAndItsProcedureRunsOnThisThreadOnce) {
  platform::WatchInput(fds_[0], -1, &OnReady);
  EXPECT_FALSE(platform::WaitMessageFor(50));
  ASSERT_EQ(::write(fds_[1], "k", 1), 1);
  ASSERT_TRUE(platform::WaitMessageFor(5000));
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{platform::kMsgInputReady, platform::kMsgKeyDown}));
  EXPECT_EQ(seen.calls, std::vector<bool>{true});
  EXPECT_EQ(seen.thread, std::this_thread::get_id());
  // Unread input does not call again until the procedure watches again.
  EXPECT_FALSE(platform::WaitMessageFor(100));
  platform::WatchInput(fds_[0], -1, &OnReady);
  ASSERT_TRUE(platform::WaitMessageFor(5000));
  Drain();
  EXPECT_EQ(seen.calls, (std::vector<bool>{true, true}));
}

TEST_F(InputWatchTest, ATimeEndsTheWaitAndStoppingAWatchCancelsIt) {
  platform::WatchInput(-1, 100, &OnReady);
  ASSERT_TRUE(platform::WaitMessageFor(5000));
  Drain();
  EXPECT_EQ(seen.calls, std::vector<bool>{false});

  platform::WatchInput(-1, 100, &OnReady);
  platform::StopWatchingInput(&OnReady);
  EXPECT_FALSE(platform::WaitMessageFor(300));
  EXPECT_EQ(seen.calls.size(), 1u);
  // A second watch by the same procedure replaces the first.
  platform::WatchInput(-1, 10000, &OnReady);
  platform::WatchInput(fds_[0], -1, &OnReady);
  ASSERT_EQ(::write(fds_[1], "k", 1), 1);
  ASSERT_TRUE(platform::WaitMessageFor(5000));
  Drain();
  EXPECT_EQ(seen.calls, (std::vector<bool>{false, true}));
}

}  // namespace
