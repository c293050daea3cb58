#include "host/priority.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

void WakeOnTime() {
  // On time to the microsecond, not to the kernel's default slack of 50 us.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param = {};
  param.sched_priority = 1;
  if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) return;
  struct {  // the kernel's struct sched_attr, in its first version
    uint32_t size, sched_policy;
    uint64_t sched_flags;
    int32_t sched_nice;
    uint32_t sched_priority;
    uint64_t sched_runtime, sched_deadline, sched_period;
  } attr = {};
  attr.size = sizeof attr;
  attr.sched_policy = SCHED_OTHER;
  attr.sched_nice = getpriority(PRIO_PROCESS, 0);
  attr.sched_runtime = 100000;  // ns: the shortest slice the kernel grants
  syscall(SYS_sched_setattr, 0, &attr, 0U);
}

void SleepUntil(std::chrono::steady_clock::time_point when) {
  std::this_thread::sleep_until(when);
}
