// The signals are taken as the kernel numbers them. The C library keeps the first two real-time
// signals (32 and 33) for thread cancellation and for id changes across threads, neither of which
// this program uses, and hides them from sigaddset and sigprocmask; since either ends a process
// that has no handler for it, they are held back too, which only the kernel's own calls can do.
#include "held_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace patchporter {

namespace {

// The kernel's signal set on this machine: bit N-1 for signal N, signals 1 to 64.
using KernelSigset = std::uint64_t;
constexpr int kFirstRealTimeSignal = 32;
constexpr int kLastSignal = 64;

constexpr KernelSigset bit(int sig) { return KernelSigset{1} << (sig - 1); }

// Every signal whose default action ends the process, apart from those that cannot be caught and
// the faults a program raises on itself (see on_fault).
constexpr KernelSigset kHeldBack = [] {
  KernelSigset set = 0;
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                  SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT})
    set |= bit(sig);
  for (int sig = kFirstRealTimeSignal; sig <= kLastSignal; ++sig)
    set |= bit(sig);
  return set;
}();

void change_mask(int how) {
  KernelSigset set = kHeldBack;
  ::syscall(SYS_rt_sigprocmask, how, &set, nullptr, sizeof set);
}

// The faults cannot be held back: one that the program raises on itself while blocked ends it at
// once. So can abort, which lets SIGABRT through before it raises it. Their handler removes the
// file (unlink is safe in a handler) and lets the signal end the process as it would have.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
char fault_unlink_path[sizeof(sockaddr_un::sun_path)];

void on_fault(int sig) {
  ::unlink(fault_unlink_path);
  ::raise(sig); // the action is the default again (SA_RESETHAND) and not blocked (SA_NODEFER)
}

void set_action(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
}

} // namespace

tl::expected<HeldSignals, std::string> HeldSignals::hold() {
  KernelSigset set = kHeldBack;
  platform::UniqueFd fd(
      static_cast<int>(::syscall(SYS_signalfd4, -1, &set, sizeof set, SFD_CLOEXEC | SFD_NONBLOCK)));
  if (!fd)
    return tl::unexpected(std::string("cannot watch for signals: ") + std::strerror(errno));
  change_mask(SIG_BLOCK);
  fault_unlink_path[0] = '\0';
  for (int sig : kFaultSignals)
    set_action(sig, on_fault, SA_RESETHAND | SA_NODEFER);
  return HeldSignals(std::move(fd));
}

void HeldSignals::remove_on_fault(const std::string& path) {
  // Never cut short: a shorter path would name another file.
  if (path.size() >= sizeof fault_unlink_path)
    return;
  std::memcpy(fault_unlink_path, path.c_str(), path.size() + 1);
}

int HeldSignals::take() {
  int first = 0;
  signalfd_siginfo info;
  while (::read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    if (first == 0)
      first = static_cast<int>(info.ssi_signo);
  return first;
}

// A signal that came meanwhile and was not taken takes its ordinary effect now, with no file left
// behind.
void HeldSignals::release() {
  if (!fd_)
    return;
  for (int sig : kFaultSignals)
    set_action(sig, SIG_DFL, 0);
  fd_.reset();
  change_mask(SIG_UNBLOCK);
}

} // namespace patchporter
