#include "platform/messages.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// A ring that grows only when full, so that posting from the audio callback does not
// allocate while sound plays.
class MessageRing {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  void clear() { head_ = count_ = 0; }
  const Message& front() const { return slots_[head_]; }
  void pop_front() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  void push_back(const Message& message) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = message;
    ++count_;
  }

 private:
  void Grow() {
    std::vector<Message> larger(slots_.size() * 2);
    for (size_t i = 0; i < count_; ++i) larger[i] = slots_[(head_ + i) % slots_.size()];
    slots_.swap(larger);
    head_ = 0;
  }
  std::vector<Message> slots_ = std::vector<Message>(1024);
  size_t head_ = 0;
  size_t count_ = 0;
};

struct QueueState {
  std::mutex lock;
  std::condition_variable arrived;
  MessageRing messages;
  InputPoller poller = nullptr;
  InputWaker waker = nullptr;
};

QueueState& Queue() {
  static QueueState state;
  return state;
}

bool HasMessages() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  return !Queue().messages.empty();
}

}  // namespace

void SetInputHooks(InputPoller poller, InputWaker waker) {
  std::lock_guard<std::mutex> guard(Queue().lock);
  Queue().poller = poller;
  Queue().waker = waker;
}

void PostMessage(const Message& message) {
  InputWaker waker;
  {
    std::lock_guard<std::mutex> guard(Queue().lock);
    Queue().messages.push_back(message);
    waker = Queue().waker;
  }
  Queue().arrived.notify_all();
  if (waker) waker();
}

bool PeekMessage(Message& out) {
  InputPoller poller;
  {
    std::lock_guard<std::mutex> guard(Queue().lock);
    poller = Queue().poller;
  }
  if (poller) poller(0);
  std::lock_guard<std::mutex> guard(Queue().lock);
  if (Queue().messages.empty()) return false;
  out = Queue().messages.front();
  Queue().messages.pop_front();
  return true;
}

bool WaitMessageFor(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    InputPoller poller;
    {
      std::unique_lock<std::mutex> guard(Queue().lock);
      if (!Queue().messages.empty()) return true;
      poller = Queue().poller;
      if (!poller) {
        if (timeoutMs < 0) {
          Queue().arrived.wait(guard, [] { return !Queue().messages.empty(); });
          return true;
        }
        return Queue().arrived.wait_until(guard, deadline, [] { return !Queue().messages.empty(); });
      }
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return HasMessages();
      wait = static_cast<int>(left.count());
    }
    poller(wait);
  }
}

void WaitMessage() { WaitMessageFor(-1); }

int PendingMessageCount() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  return static_cast<int>(Queue().messages.size());
}

void ClearMessages() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  Queue().messages.clear();
}

}  // namespace platform
