#include "platform/messages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Messages come out in the order they were posted, also when the queue wraps around and has
// to grow while wrapped.
TEST(MessageQueue, KeepsOrderAcrossWrapAndGrowth) {
  platform::ClearMessages();
  platform::Message out;
  int next = 0, expected = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 700; ++i) platform::PostMessage({platform::kMsgChar, next++, 0});
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(platform::PeekMessage(out));
      EXPECT_EQ(out.param1, expected++);
    }
  }
  EXPECT_EQ(platform::PendingMessageCount(), next - expected);
  while (platform::PeekMessage(out)) EXPECT_EQ(out.param1, expected++);
  EXPECT_EQ(expected, next);
}

TEST(MessageQueue, WaitEndsWhenAnotherThreadPosts) {
  platform::ClearMessages();
  std::thread poster([] { platform::PostMessage({platform::kMsgWaveDone, 1, 0}); });
  platform::WaitMessage();
  poster.join();
  platform::Message out;
  ASSERT_TRUE(platform::PeekMessage(out));
  EXPECT_EQ(out.id, platform::kMsgWaveDone);
  EXPECT_FALSE(platform::WaitMessageFor(10));
}

}  // namespace
