// Quit signals in a process of their own, as the program meets them: which
// one starts the shutdown, which wait for the save, which end it at once.
#include "host/quit_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

struct Ending {
  bool said_alive = false;  // the process wrote "alive" after its signals
  int status = 0;
};

// Runs `act` in a child that catches the quit signals; it says "alive" on
// the pipe when it gets past its signals.
Ending Child(const std::function<void(int say)>& act) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    CatchQuitSignals();
    act(pipe_fds[1]);
    _exit(0);
  }
  close(pipe_fds[1]);
  Ending ending;
  char word[5];
  ending.said_alive = read(pipe_fds[0], word, sizeof word) == 5;
  close(pipe_fds[0]);
  waitpid(child, &ending.status, 0);
  return ending;
}

void SayAlive(int say) {
  (void)!write(say, "alive", 5);
}

TEST(QuitSignals, OnlyASignalAfterTheSaveEndsTheProgramAtOnce) {
  // The first signal starts the shutdown; the program goes on to end itself.
  Ending ending = Child([](int say) {
    raise(SIGTERM);
    if (QuitSignalled()) SayAlive(say);
  });
  EXPECT_TRUE(ending.said_alive);
  EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0);

  // Once the save is done, a second one ends it on the spot.
  ending = Child([](int say) {
    raise(SIGTERM);
    QuitSignalsAfterSave();
    raise(SIGHUP);
    SayAlive(say);
  });
  EXPECT_FALSE(ending.said_alive);
  EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGHUP) << ending.status;
}

TEST(QuitSignals, ASecondSignalEndsAStuckShutdownAfterTheGrace) {
  // The second signal leaves the save time to finish; a shutdown that never
  // finishes is ended by that signal when the grace is over.
  const Ending ending = Child([](int say) {
    raise(SIGTERM);
    raise(SIGHUP);
    raise(SIGHUP);
    SayAlive(say);
    for (;;) pause();
  });
  EXPECT_TRUE(ending.said_alive) << "the second signal cut the shutdown short";
  EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGHUP) << ending.status;
}

}  // namespace
