#include "host/quit_signals.h"

#include <unistd.h>

#include <csignal>

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t Signalled = 0;
volatile std::sig_atomic_t Saved = 0;
// The later signal that ends the program once the grace is over; 0: none.
volatile std::sig_atomic_t Later = 0;

// The signal's default effect: the program ends by it, as soon as the
// handler it arrived in returns.
void EndBy(int signal) {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void OnGraceOver(int) {
  EndBy(Later);
}

void OnQuitSignal(int signal) {
  if (!Signalled) {
    Signalled = 1;
  } else if (Saved) {
    EndBy(signal);
  } else if (!Later) {
    Later = signal;
    alarm(kQuitGraceSeconds);
  }
}

}  // namespace

void CatchQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  // One signal at a time: a second one arriving during the handler waits.
  sigemptyset(&action.sa_mask);
  for (const int signal : kQuitSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kQuitSignals) {
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction grace = {};
  grace.sa_handler = OnGraceOver;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, nullptr);
}

bool QuitSignalled() {
  return Signalled != 0;
}

void QuitSignalsAfterSave() {
  Saved = 1;
}
