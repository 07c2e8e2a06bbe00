/*
 * Carries messages from any thread to the main thread, and turns ready descriptors and elapsed
 * times into messages too. PostMessage appends under the queue's lock and wakes the waiter.
 * PeekMessage lets the back end's poller read first, then runs the due watch procedures, then
 * takes the oldest message, so what those two post is seen in the same call. WatchInput hands a
 * descriptor to a detached helper thread, which marks the watch due and posts kMsgInputReady. The
 * queue and the watch list have separate locks, and neither is held while a hook or a procedure
 * runs.
 */
#include "platform/messages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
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
    // The slot wraps past the end: with 1024 slots, head_ 1022 and count_ 5, the message goes to
    // 1027 % 1024 = 3.
    slots_[(head_ + count_) % slots_.size()] = message;
    ++count_;
  }

 private:
  // Copies oldest first into the slots from 0 on, because the old wrapped positions mean nothing
  // under a new size.
  void Grow() {
    std::vector<Message> larger(slots_.size() * 2);
    for (size_t i = 0; i < count_; ++i) larger[i] = slots_[(head_ + i) % slots_.size()];
    slots_.swap(larger);
    head_ = 0;
  }
  // Must not start empty: doubling zero stays zero, and the modulo would divide by it.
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

// Watched inputs. A helper thread only waits on their descriptors and times and posts
// kMsgInputReady; their procedures run on the main thread, so the keys they read take the
// same road as the keyboard's. The back ends' own waits (SDL's, a terminal's poll, the
// headless condition) end on that message like on any other.
using Clock = std::chrono::steady_clock;

struct Watch {
  InputReadyProc ready = nullptr;
  int fd = -1;
  bool timed = false;
  Clock::time_point deadline;
  // Ties a poll result to one registration: while the helper polls without the lock, a watch may
  // be replaced or its descriptor number reused, and the stale result must not fire the new watch.
  uint64_t generation = 0;
  bool due = false;
  bool readable = false;
};

struct WatchState {
  std::mutex lock;
  std::vector<Watch> watches;
  uint64_t nextGeneration = 1;
  int pokeFd = -1;  // eventfd: tells the helper that the watches changed
  std::atomic<bool> anyDue{false};
  // Keeps a procedure that itself pumps messages from starting a second round inside the first.
  bool servicing = false;  // main thread only
};

// Never destroyed: the helper thread may still wait on it while the process ends.
WatchState& Watches() {
  static WatchState* state = new WatchState;
  return *state;
}

void Poke() {
  const uint64_t one = 1;
  ssize_t ignored = ::write(Watches().pokeFd, &one, sizeof one);
  (void)ignored;
}

void WatchLoop() {
  WatchState& w = Watches();
  std::vector<pollfd> fds;
  std::vector<uint64_t> polled;  // the generation each descriptor after the first belongs to
  for (;;) {
    // Slot 0 is the eventfd, so polled[i] belongs to fds[i + 1].
    fds.assign(1, pollfd{w.pokeFd, POLLIN, 0});
    polled.clear();
    int timeoutMs = -1;
    {
      std::lock_guard<std::mutex> guard(w.lock);
      const auto now = Clock::now();
      for (const Watch& watch : w.watches) {
        // A due watch stays out until the main thread has taken it; its unread input would
        // otherwise end each poll at once.
        if (watch.due) continue;
        if (watch.fd >= 0) {
          fds.push_back(pollfd{watch.fd, POLLIN, 0});
          polled.push_back(watch.generation);
        }
        if (watch.timed) {
          // Rounds up: with 0.4 ms left, 1 ms is waited, where a 0 would spin until the deadline.
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(watch.deadline - now).count();
          const int ms = left < 0 ? 0 : static_cast<int>(left);
          if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
        }
      }
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) continue;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      // Resets the counter; left unread, it would keep the eventfd readable and the loop would
      // never sleep.
      ssize_t ignored = ::read(w.pokeFd, &count, sizeof count);
      (void)ignored;
    }
    bool fired = false;
    {
      std::lock_guard<std::mutex> guard(w.lock);
      const auto now = Clock::now();
      for (Watch& watch : w.watches) {
        if (watch.due) continue;
        bool readable = false;
        for (size_t i = 0; i < polled.size(); ++i) {
          // Hang-up and error count as readable, so the procedure is run for a lost connection as
          // well.
          if (polled[i] == watch.generation && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            readable = true;
          }
        }
        if (readable || (watch.timed && now >= watch.deadline)) {
          watch.due = true;
          watch.readable = readable;
          fired = true;
        }
      }
    }
    if (fired) {
      // Set before posting, so that the main thread, woken by the message, finds the flag.
      w.anyDue = true;
      PostMessage({kMsgInputReady, 0, 0});
    }
  }
}

// Runs the procedures of the watches that came due; they leave the watch list.
void ServiceInputWatches() {
  WatchState& w = Watches();
  if (!w.anyDue.load() || w.servicing) return;
  // Copied out so that the procedures run unlocked: one may call WatchInput, which takes this same
  // lock. A procedure already copied runs even if an earlier one in the batch stops it.
  std::vector<std::pair<InputReadyProc, bool>> due;
  {
    std::lock_guard<std::mutex> guard(w.lock);
    w.anyDue = false;
    for (auto it = w.watches.begin(); it != w.watches.end();) {
      if (it->due) {
        due.emplace_back(it->ready, it->readable);
        it = w.watches.erase(it);
      } else {
        ++it;
      }
    }
  }
  w.servicing = true;
  for (const auto& [ready, readable] : due) ready(readable);
  w.servicing = false;
}

}  // namespace

void WatchInput(int fd, int timeoutMs, InputReadyProc ready) {
  WatchState& w = Watches();
  {
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.pokeFd < 0) {
      // The helper starts with the first watch; when no eventfd can be had, nothing is watched and
      // a later call tries again.
      w.pokeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (w.pokeFd < 0) return;
      std::thread(WatchLoop).detach();
    }
    std::erase_if(w.watches, [ready](const Watch& watch) { return watch.ready == ready; });
    Watch watch;
    watch.ready = ready;
    watch.fd = fd;
    watch.timed = timeoutMs >= 0;
    watch.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    watch.generation = w.nextGeneration++;
    w.watches.push_back(watch);
  }
  Poke();
}

void StopWatchingInput(InputReadyProc ready) {
  WatchState& w = Watches();
  {
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.pokeFd < 0) return;
    std::erase_if(w.watches, [ready](const Watch& watch) { return watch.ready == ready; });
  }
  Poke();
}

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
    // Copied so that it is called after the lock is released; the waker may then use the queue
    // itself.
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
  ServiceInputWatches();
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
      // The poller may return early without a message, so the rest is computed anew: of 100 ms,
      // after 30 ms, 70 remain.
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

// A due watch keeps its own flag, so its procedure still runs at the next PeekMessage although its
// kMsgInputReady is dropped.
void ClearMessages() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  Queue().messages.clear();
}

}  // namespace platform
