// A small stand-in for velt-engine that the engine client library's own tests start: it speaks JSON lines
// on descriptor 3 and answers periods of a shared block, so the tests check the library's side alone.
//   ready event: {"event":"ready","argv0":...,"tag":$STUB_TAG,"fds":[open descriptors]}
//   {"cmd":"echo","value":V}            -> {"event":"echo","value":V}
//   {"cmd":"burst"}                      -> two events in one write, junk lines between them, then an
//                                           event split across two writes
//   {"cmd":"exit","code":N}              -> exits with N
//   {"cmd":"serve","shm":NAME,"periods":N,"gain":G}
//                                        -> answers N periods: output = G x source 0, status = frames,
//                                           done cycle = cycle; then {"event":"served"}
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "block_layout.h"
#include "shim.h"

namespace {

using Json = nlohmann::json;
constexpr int kChannel = 3;

// Like the engine: a failed write drops the rest of that event (the driver may have closed its end).
void write_all(std::string bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(kChannel, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void send(const Json& event) { write_all(event.dump() + "\n"); }

Json open_descriptors() {
  Json fds = Json::array();
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return fds;
  int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  ::closedir(dir);
  return fds;
}

void serve(const Json& command) {
  std::string name = command.value("shm", "");
  int fd = ::shm_open(name.c_str(), O_RDWR, 0);
  if (fd < 0) return send({{"event", "error"}, {"message", "shm_open"}});
  void* mapped = ::mmap(nullptr, velt::block::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return send({{"event", "error"}, {"message", "mmap"}});
  auto* base = static_cast<std::uint8_t*>(mapped);
  auto* state = reinterpret_cast<std::uint64_t*>(base + velt::block::kStateOffset);
  auto word = [&](std::size_t offset) { return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(base + offset)); };
  std::uint32_t magic = *reinterpret_cast<std::uint32_t*>(base + velt::block::kMagicOffset);
  std::uint32_t version = *reinterpret_cast<std::uint32_t*>(base + velt::block::kVersionOffset);
  float gain = command.value("gain", 1.0f);
  for (int period = 0; period < command.value("periods", 0); ++period) {
    std::uint64_t seen;
    while ((seen = std::atomic_ref<std::uint64_t>(*state).load(std::memory_order_acquire)) != velt::block::kStateOffered)
      velt_wait_u64(state, seen, 0);
    std::atomic_ref<std::uint64_t>(*state).store(velt::block::kStateClaimed, std::memory_order_release);
    std::uint64_t cycle = word(velt::block::kCycleOffset).load(std::memory_order_acquire);
    std::uint32_t frames = *reinterpret_cast<std::uint32_t*>(base + velt::block::kFramesOffset);
    for (std::uint32_t c = 0; c < velt::block::kChannels; ++c) {
      auto* in = reinterpret_cast<float*>(base + velt::block::input_offset(0, c));
      auto* out = reinterpret_cast<float*>(base + velt::block::output_offset(c));
      for (std::uint32_t f = 0; f < frames; ++f) out[f] = gain * in[f];
    }
    *reinterpret_cast<std::uint32_t*>(base + velt::block::kStatusOffset) = frames;
    velt_record_engine(reinterpret_cast<std::uint64_t*>(base + velt::block::kMetricsOffset), 0, 1, cycle);
    word(velt::block::kDoneCycleOffset).store(cycle, std::memory_order_release);
    std::atomic_ref<std::uint64_t>(*state).store(velt::block::kStateCompleted, std::memory_order_release);
    velt_wake_u64(state);
  }
  ::munmap(mapped, velt::block::kSize);
  send({{"event", "served"}, {"magic", magic}, {"version", version}});
}

void handle(const Json& command) {
  std::string cmd = command.value("cmd", "");
  if (cmd == "echo") {
    send({{"event", "echo"}, {"value", command.value("value", Json())}});
  } else if (cmd == "burst") {
    write_all("{\"event\":\"one\"}\nnot json\n[1,2]\n\n{\"event\":\"two\"}\n{\"event\":\"thr");
    ::usleep(50000);
    write_all("ee\"}\n");
  } else if (cmd == "exit") {
    std::exit(command.value("code", 0));
  } else if (cmd == "serve") {
    serve(command);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const char* tag = std::getenv("STUB_TAG");
  send({{"event", "ready"}, {"argv0", argc > 0 ? argv[0] : ""}, {"tag", tag ? tag : ""}, {"fds", open_descriptors()}});
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(kChannel, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // end of the channel (a reset counts too), as the engine treats it
    pending.append(buffer, static_cast<std::size_t>(n));
    for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
      Json command = Json::parse(pending.substr(0, newline), nullptr, false);
      pending.erase(0, newline + 1);
      if (command.is_object()) handle(command);
    }
  }
}
