#include "platform/security/process_events.h"
#include "platform/system/unique_fd.h"

#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::UniqueFd;
using platform::security::ProcessEvents;

timespec realtime_now() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

enum class Act { KeepItsProgram, RunAnotherProgram, End };

// A child that waits for the word to act, then acts and tells when it has. It is ended and
// collected when the test goes.
class Child {
public:
  Child() {
    int order[2], done[2];
    if (::pipe(order) != 0)
      return;
    UniqueFd order_read(order[0]), order_write(order[1]);
    if (::pipe(done) != 0)
      return;
    UniqueFd done_read(done[0]), done_write(done[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      order_write.reset();
      done_read.reset();
      char act = 0;
      (void)::read(order_read.get(), &act, 1);
      if (act == 'e') {
        ::dup2(done_write.get(), 3);
        // The shell speaks once its own exec has ended.
        ::execl("/bin/sh", "sh", "-c", "echo >&3; exec sleep 30", nullptr);
      }
      if (act == 'n') {
        (void)::write(done_write.get(), "", 1);
        ::pause();
      }
      ::_exit(0);
    }
    order_ = std::move(order_write);
    done_ = std::move(done_read);
  }
  ~Child() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

  void act(Act act) {
    const char word = act == Act::RunAnotherProgram ? 'e' : act == Act::End ? 'x' : 'n';
    ASSERT_EQ(::write(order_.get(), &word, 1), 1);
    if (act == Act::End) {
      siginfo_t info{};
      ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT), 0);
      return;
    }
    char c;
    ASSERT_EQ(::read(done_.get(), &c, 1), 1);
  }

private:
  pid_t pid_ = -1;
  UniqueFd order_;
  UniqueFd done_;
};

TEST(ProcessEvents, TellsWhetherAProcessChangedSinceATime) {
  timespec before_the_record = realtime_now();
  auto events = ProcessEvents::open();
  if (!events)
    GTEST_SKIP() << "no process events here (errno " << events.error() << ")";
  struct Case {
    const char* name;
    Act act;
    bool unchanged;
  } cases[] = {
      {"keeps its program", Act::KeepItsProgram, true},
      {"runs another program", Act::RunAnotherProgram, false},
      {"ends", Act::End, false},
  };
  for (const Case& c : cases) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    timespec sent = realtime_now();
    child.act(c.act);
    EXPECT_EQ(events->unchanged_since(child.pid(), sent), c.unchanged) << c.name;
  }
  EXPECT_FALSE(events->unchanged_since(::getpid(), before_the_record)) << "before the record";
}

} // namespace
