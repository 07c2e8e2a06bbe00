#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/messages.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_render.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long an Esc may wait for the rest of an escape sequence before it counts as the Esc key.
constexpr int kEscapeWaitMs = 30;

// Leaves the alternate screen, shows the cursor, resets colours and restores the title that
// was saved at the start.
constexpr char kRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kEnterBytes[] = "\x1b[22;0t\x1b[?1049h\x1b[0m\x1b[?25l\x1b[2J";

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int kOtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// What the signal handlers need, in plain variables they may touch.
struct SignalShared {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t quitCount = 0;
  int inFd = -1;
  int outFd = -1;
  int wakeWrite = -1;
  struct termios saved {};
  struct sigaction previous[65] {};
};
SignalShared shared;

void RestoreFromSignal() {
  if (!shared.active) return;
  ssize_t ignored = ::write(shared.outFd, kRestoreBytes, sizeof kRestoreBytes - 1);
  (void)ignored;
  ::tcsetattr(shared.inFd, TCSANOW, &shared.saved);
}

void Notify(char what) {
  if (shared.wakeWrite < 0) return;
  const int saved = errno;
  ssize_t ignored = ::write(shared.wakeWrite, &what, 1);
  (void)ignored;
  errno = saved;
}

void OnQuitSignal(int) {
  // The first ends the program through its message loop, like Ctrl+Break; a second one, when
  // the loop does not answer, ends it at once.
  shared.quitCount = shared.quitCount + 1;
  if (shared.quitCount > 1) {
    RestoreFromSignal();
    ::_exit(255);
  }
  Notify('q');
}

void OnFatalSignal(int signal) {
  RestoreFromSignal();
  shared.active = 0;
  ::sigaction(signal, &shared.previous[signal], nullptr);
  ::raise(signal);
}

void OnOtherSignal(int signal) {
  if (signal == SIGWINCH) {
    Notify('w');
  } else if (signal == SIGTSTP) {
    RestoreFromSignal();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &stop, nullptr);
    ::raise(SIGTSTP);
    // Here after the continue, or at once when the stop was not carried out (a process group
    // without a shell's job control): either way the terminal is taken back.
    Notify('c');
  } else if (signal == SIGCONT) {
    Notify('c');
  }
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, &shared.previous[signal]);
}

// As Install, keeping what was saved to restore at the end.
void Redirect(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd out {fd, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else {
      return;  // the terminal is gone
    }
  }
}

// Libraries below us (the sound server's client, SDL) print diagnostics on standard error,
// which would land in the middle of the grid. While the grid is ours such lines go to the
// program's log instead; a program we lend the terminal to gets the real standard error back.
class StderrDiversion {
 public:
  void Divert(int terminalFd) {
    if (saved_ >= 0 || !::isatty(STDERR_FILENO) || !SameDevice(STDERR_FILENO, terminalFd)) return;
    int log = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (log < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) ::dup2(log, STDERR_FILENO);
    ::close(log);
  }
  void Restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  static bool SameDevice(int a, int b) {
    struct stat sa {}, sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
  }
  int saved_ = -1;
};

std::string Utf8Title(std::string_view title) {
  std::string clean;
  for (char ch : title) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
    clean += ch;
  }
  return Cp1252ToUtf8(clean);
}

class TerminalBackend;
TerminalBackend* openTerminal = nullptr;

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend(int inFd, int outFd, bool ownsOut) : inFd_(inFd), outFd_(outFd), ownsOut_(ownsOut) {}
  ~TerminalBackend() override {
    Close();
    if (ownsOut_) ::close(outFd_);
  }

  BackendKind Kind() const override { return BackendKind::kTerminal; }

  bool Open(const ConsoleLook&, std::string_view title) override {
    if (open_) return true;
    if (::tcgetattr(inFd_, &saved_) != 0) return false;
    if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    shared.inFd = inFd_;
    shared.outFd = outFd_;
    shared.saved = saved_;
    shared.wakeWrite = wakePipe_[1];
    shared.quitCount = 0;
    for (int s : kQuitSignals) Install(s, &OnQuitSignal);
    for (int s : kFatalSignals) Install(s, &OnFatalSignal);
    for (int s : kOtherSignals) Install(s, &OnOtherSignal);
    open_ = true;
    openTerminal = this;
    stderr_.Divert(outFd_);
    EnterRawMode();
    SetTitle(title);
    SetInputHooks(&PollHook, &WakeHook);
    return true;
  }

  void Close() override {
    if (!open_) return;
    open_ = false;
    lent_ = false;
    openTerminal = nullptr;
    SetInputHooks(nullptr, nullptr);
    WriteAll(outFd_, kRestoreBytes);
    ::tcsetattr(inFd_, TCSAFLUSH, &saved_);
    stderr_.Restore();
    shared.active = 0;
    for (int s : kQuitSignals) ::sigaction(s, &shared.previous[s], nullptr);
    for (int s : kFatalSignals) ::sigaction(s, &shared.previous[s], nullptr);
    for (int s : kOtherSignals) ::sigaction(s, &shared.previous[s], nullptr);
    shared.wakeWrite = -1;
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
  }

  void DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) override {
    screen_.Draw(column, row, cells, fg, bg);
  }

  void Present() override {
    if (!open_ || tooSmall_ || lent_) return;
    out_.clear();
    screen_.Render(out_);
    if (!out_.empty()) WriteAll(outFd_, out_);
  }

  void ShowCaret(int column, int row) override { screen_.SetCaret(true, column, row); }
  void HideCaret() override {
    screen_.SetCaret(false, 0, 0);
    Present();
  }

  void SetTitle(std::string_view title) override {
    title_ = std::string(title);
    if (open_ && !lent_) WriteAll(outFd_, "\x1b]0;" + Utf8Title(title) + "\x07");
  }

  // The terminal has no clipboard of its own that a program may read: the console keeps one.
  bool SetClipboard(std::string_view text) override {
    clipboard_ = std::string(text);
    clipboardHasText_ = true;
    return true;
  }
  ClipboardRead GetClipboard(std::string& text) override {
    if (!clipboardHasText_) return ClipboardRead::kNoText;
    text = clipboard_;
    return ClipboardRead::kText;
  }

  bool HasFocus() override { return true; }
  void Bell() override {
    if (open_ && !lent_) WriteAll(outFd_, "\x07");
  }

  // The program gets the terminal as the user had it. Like a shell's foreground job it shares
  // our process group, so Ctrl+C and Ctrl+\ typed to it must not end us meanwhile.
  bool LendTerminal() override {
    if (!open_) return false;
    if (lent_) return true;
    lent_ = true;
    shared.active = 0;
    Redirect(SIGINT, SIG_IGN);
    Redirect(SIGQUIT, SIG_IGN);
    WriteAll(outFd_, kRestoreBytes);
    ::tcsetattr(inFd_, TCSADRAIN, &saved_);
    stderr_.Restore();
    events_.clear();
    decoder_.Timeout(events_);  // half an escape sequence read before is dropped
    events_.clear();
    return true;
  }

  void TakeTerminalBack() override {
    if (!open_ || !lent_) return;
    lent_ = false;
    Redirect(SIGINT, &OnQuitSignal);
    Redirect(SIGQUIT, &OnFatalSignal);
    stderr_.Divert(outFd_);
    EnterRawMode();  // what was typed to the program is flushed, the grid drawn afresh
    SetTitle(title_);
  }
  bool ReportsKeyUp() const override { return false; }

  void Poll(int timeoutMs) {
    int wait = timeoutMs;
    if (decoder_.Pending()) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pendingSince_).count();
      const int left = waited >= kEscapeWaitMs ? 0 : kEscapeWaitMs - static_cast<int>(waited);
      if (wait < 0 || left < wait) wait = left;
    }
    struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    // The terminal's input belongs to the program it is lent to; only wake-ups are seen.
    if (lent_) fds[0].fd = -1;
    const int ready = ::poll(fds, inputEnded_ ? 0 : 2, wait);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (fds[1].revents & POLLIN)) ReadWakePipe();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadKeys();
    if (decoder_.Pending() &&
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pendingSince_).count() >= kEscapeWaitMs) {
      events_.clear();
      decoder_.Timeout(events_);
      PostEvents();
    }
  }

  void Wake() { Notify('k'); }

 private:
  static void PollHook(int timeoutMs) {
    if (openTerminal) openTerminal->Poll(timeoutMs);
  }
  static void WakeHook() {
    if (openTerminal) openTerminal->Wake();
  }

  void EnterRawMode() {
    struct termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // No ISIG: Ctrl+C and Ctrl+\ reach the program as the characters 3 and 28.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(inFd_, TCSAFLUSH, &raw);
    shared.active = 1;
    Redirect(SIGTSTP, &OnOtherSignal);  // again after a stop; what was there before stays saved
    WriteAll(outFd_, kEnterBytes);
    screen_.Invalidate();
    CheckSize();
  }

  // The grid needs 80 x 25 cells; a smaller terminal is told so instead of drawn garbled.
  void CheckSize() {
    struct winsize size {};
    const bool known = ::ioctl(outFd_, TIOCGWINSZ, &size) == 0 || ::ioctl(inFd_, TIOCGWINSZ, &size) == 0;
    const bool small = known && size.ws_col > 0 && size.ws_row > 0 &&
                       (size.ws_col < TerminalScreen::kCols || size.ws_row < TerminalScreen::kRows);
    WriteAll(outFd_, "\x1b[0m\x1b[2J\x1b[H");
    screen_.Invalidate();
    tooSmall_ = small;
    if (small) {
      std::string message =
          "Terminal pequeno demais.\r\n"
          "O Tavirel precisa de 80 colunas\r\n"
          "e 25 linhas; agora h\xE1 " +
          std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
          ".\r\n"
          "Aumente a janela.";
      WriteAll(outFd_, Cp1252ToUtf8(message));
    } else {
      Present();
    }
  }

  void ReadWakePipe() {
    char buffer[64];
    ssize_t n;
    while ((n = ::read(wakePipe_[0], buffer, sizeof buffer)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        switch (buffer[i]) {
          case 'q':
            PostMessage({kMsgQuit, 0, 0});
            break;
          case 'w':
            if (open_ && !lent_) CheckSize();
            break;
          case 'c':
            if (open_ && !lent_) EnterRawMode();
            break;
          default:
            break;  // a wake-up only
        }
      }
    }
  }

  void ReadKeys() {
    char buffer[4096];
    const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      // The terminal went away (hang-up): end as the hang-up signal would.
      inputEnded_ = true;
      PostMessage({kMsgQuit, 0, 0});
      return;
    }
    const bool wasPending = decoder_.Pending();
    events_.clear();
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), events_);
    if (decoder_.Pending() && (!wasPending || !events_.empty())) pendingSince_ = Clock::now();
    PostEvents();
  }

  void PostEvents() {
    for (const TerminalKeyEvent& event : events_) {
      if (event.type == TerminalKeyEvent::kChar) {
        PostMessage({kMsgChar, static_cast<int64_t>(event.code), static_cast<int64_t>(event.modifiers)});
      } else {
        PostKeyDown(event.code, event.modifiers);
      }
    }
  }

  int inFd_;
  int outFd_;
  bool ownsOut_;
  bool open_ = false;
  bool lent_ = false;  // a program started in the terminal has it
  bool tooSmall_ = false;
  bool inputEnded_ = false;
  struct termios saved_ {};
  int wakePipe_[2] = {-1, -1};
  StderrDiversion stderr_;
  TerminalScreen screen_;
  TerminalKeyDecoder decoder_;
  std::vector<TerminalKeyEvent> events_;
  Clock::time_point pendingSince_{};
  std::string out_;
  std::string clipboard_;
  bool clipboardHasText_ = false;
  std::string title_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int inFd, int outFd) {
  if (!::isatty(inFd)) return nullptr;
  bool owns = false;
  if (outFd < 0) {
    if (::isatty(STDOUT_FILENO)) {
      outFd = STDOUT_FILENO;
    } else {
      outFd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
      owns = outFd >= 0;
      if (outFd < 0) outFd = inFd;
    }
  }
  return std::make_unique<TerminalBackend>(inFd, outFd, owns);
}

}  // namespace platform
