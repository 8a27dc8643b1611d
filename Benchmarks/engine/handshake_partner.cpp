// The floor of the handshake benchmark: the engine's side of the shared-word handshake with no work.
// It maps the block named on the command line and, like the engine's audio thread, waits while the
// state word is not 2, claims the period (2 -> 3), stores done cycle and 4, and wakes. It asks for the
// same real-time scheduling the engine's audio thread asks for. State 9 ends it.
//   usage: bench_handshake_partner SHM-NAME
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "block_layout.h"
#include "shim.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = ::shm_open(argv[1], O_RDWR, 0);
  if (fd < 0) return 1;
  void* mapped = ::mmap(nullptr, velt::block::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return 1;
  auto* base = static_cast<std::uint8_t*>(mapped);
  auto* state_word = reinterpret_cast<std::uint64_t*>(base + velt::block::kStateOffset);
  std::atomic_ref<std::uint64_t> state(*state_word);
  std::atomic_ref<std::uint64_t> cycle(*reinterpret_cast<std::uint64_t*>(base + velt::block::kCycleOffset));
  std::atomic_ref<std::uint64_t> done(*reinterpret_cast<std::uint64_t*>(base + velt::block::kDoneCycleOffset));

  sched_param param{};
  param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) * 7 / 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

  constexpr std::uint64_t kStop = 9;
  for (;;) {
    std::uint64_t seen = state.load(std::memory_order_acquire);
    if (seen == kStop) break;
    if (seen != velt::block::kStateOffered) {
      velt_wait_u64(state_word, seen, 200000000);
      continue;
    }
    std::uint64_t expected = velt::block::kStateOffered;
    if (!state.compare_exchange_strong(expected, velt::block::kStateClaimed, std::memory_order_acq_rel)) continue;
    done.store(cycle.load(std::memory_order_acquire), std::memory_order_release);
    state.store(velt::block::kStateCompleted, std::memory_order_release);
    velt_wake_u64(state_word);
  }
  ::munmap(mapped, velt::block::kSize);
  return 0;
}
