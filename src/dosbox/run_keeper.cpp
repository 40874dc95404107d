#include "dosbox/run_keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "io/descriptors.h"

namespace zk::dosbox {

namespace {

// What the menu writes into the pipe: the group, then a word that the run
// is over.
constexpr std::int32_t run_over = 0;
constexpr int keeper_lifeline = 3;
constexpr long poll_nanoseconds = 10'000'000;

bool read_number(int descriptor, std::int32_t& number) {
  char* into = reinterpret_cast<char*>(&number);
  std::size_t got = 0;
  while (got < sizeof number) {
    ssize_t count = ::read(descriptor, into + got, sizeof number - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    got += static_cast<std::size_t>(count);
  }
  return true;
}

bool write_number(int descriptor, std::int32_t number) {
  return write_all(descriptor, std::string_view(reinterpret_cast<const char*>(&number), sizeof number));
}

void pause_briefly() {
  timespec pause{0, poll_nanoseconds};
  ::nanosleep(&pause, nullptr);
}

// The menu is gone: the group ends as the menu would have ended it.
void end_group(pid_t group) {
  if (::kill(-group, SIGTERM) != 0) return;  // nobody is left
  ::kill(-group, SIGCONT);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (::kill(-group, 0) != 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long waited_ms = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
    if (waited_ms >= RunKeeper::grace.count()) break;
    pause_briefly();
  }
  ::kill(-group, SIGKILL);
}

// In the child, between fork and its end: only calls that are safe there.
// A session of its own: no terminal's hang-up, stop or key reaches it, nor
// a signal to the menu's job; only the pipe says when to act.
[[noreturn]] void be_keeper(int lifeline, int nothing) {
  ::setsid();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGWINCH}) {
    ::sigaction(signal_number, &ignore, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Nothing of the menu's stays open here: not the terminal, and not the
  // link's listener, which must close when the menu closes it.
  for (int stream = 0; stream < 3; ++stream) ::dup2(nothing, stream);
  if (::dup2(lifeline, keeper_lifeline) < 0) ::_exit(1);
  ::close_range(keeper_lifeline + 1, ~0U, 0);
  std::int32_t group = run_over;
  if (!read_number(keeper_lifeline, group) || group <= 1) ::_exit(0);
  std::int32_t word = 0;
  if (read_number(keeper_lifeline, word)) ::_exit(0);  // the menu ended the run
  end_group(static_cast<pid_t>(group));
  ::_exit(0);
}

}  // namespace

std::unique_ptr<RunKeeper> RunKeeper::start() {
  int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return nullptr;
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(nothing);
    errno = error;
    return nullptr;
  }
  // No handler of the menu's may run in the keeper before it has set its own.
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &before);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[1]);
    be_keeper(pipe_ends[0], nothing);
  }
  int error = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(pipe_ends[0]);
  ::close(nothing);
  if (pid < 0) {
    ::close(pipe_ends[1]);
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<RunKeeper>(new RunKeeper(pid, pipe_ends[1]));
}

void RunKeeper::keep(pid_t group) { write_number(lifeline_, static_cast<std::int32_t>(group)); }

RunKeeper::~RunKeeper() {
  write_number(lifeline_, run_over);
  ::close(lifeline_);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace zk::dosbox
