// Video memory's writes seen through its page protection: between two
// looks the memory is read-only, and the first write faults once; the
// fault handler marks the picture changed and opens the memory for the
// rest of the frame, and the write is made again. A fault anywhere else
// goes to the handler that was there before.
#include <signal.h>
#include <sys/mman.h>

#include <atomic>

#include "pc/vga.h"
#include "pc/vga_watch.h"

namespace {

std::atomic<bool> Watching = false;
std::atomic<bool> MemoryWritten = true;  // and so open for writes
std::atomic<bool> DacWritten = true;
struct sigaction Before;

bool InVideoMemory(const void* address) {
  const auto* byte = static_cast<const uint8_t*>(address);
  return byte >= VgaMemory && byte < VgaMemory + sizeof VgaMemory;
}

void Protect(bool read_only) {
  mprotect(VgaMemory, sizeof VgaMemory, read_only ? PROT_READ : PROT_READ | PROT_WRITE);
}

void Fault(int signal, siginfo_t* info, void* context) {
  if (Watching.load(std::memory_order_relaxed) && InVideoMemory(info->si_addr)) {
    MemoryWritten.store(true, std::memory_order_relaxed);
    Protect(false);
    return;
  }
  // Not ours: the handler before ours, or the default, which ends the
  // program when the faulting instruction runs again.
  if ((Before.sa_flags & SA_SIGINFO) && Before.sa_sigaction) {
    Before.sa_sigaction(signal, info, context);
  } else if (Before.sa_handler != SIG_DFL && Before.sa_handler != SIG_IGN && Before.sa_handler) {
    Before.sa_handler(signal);
  } else {
    ::signal(signal, SIG_DFL);
  }
}

}  // namespace

bool VgaWatchMemory() {
  if (Watching) return true;
  struct sigaction action = {};
  action.sa_sigaction = Fault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &Before) != 0) return false;
  if (mprotect(VgaMemory, sizeof VgaMemory, PROT_READ) != 0) {
    sigaction(SIGSEGV, &Before, nullptr);
    return false;
  }
  MemoryWritten = true;
  DacWritten = true;
  Watching = true;
  return true;
}

VgaWrites VgaTakeWrites() {
  if (!Watching) return {true, true};
  const VgaWrites writes = {MemoryWritten.exchange(false, std::memory_order_relaxed),
                            DacWritten.exchange(false, std::memory_order_relaxed)};
  // Memory that no write opened is still read-only.
  if (writes.memory) Protect(true);
  return writes;
}

bool VgaWritesPending() {
  return !Watching || MemoryWritten.load(std::memory_order_relaxed) ||
         DacWritten.load(std::memory_order_relaxed);
}

void VgaMarkDacWritten() {
  DacWritten.store(true, std::memory_order_relaxed);
}
