#include "host/quit_signals.h"

#include <csignal>

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t Signalled = 0;

void OnQuitSignal(int) {
  Signalled = 1;
  // Whichever signal comes next, of the four, has its default effect: the
  // program ends at once.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal : kQuitSignals) sigaction(signal, &fallback, nullptr);
}

}  // namespace

void CatchQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  // One signal at a time: a second one arriving during the handler waits,
  // and then finds the default in place.
  sigemptyset(&action.sa_mask);
  for (const int signal : kQuitSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
}

bool QuitSignalled() {
  return Signalled != 0;
}
