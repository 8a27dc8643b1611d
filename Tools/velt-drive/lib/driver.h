// The driver: our stand-in for the Velt app. It starts velt-engine with a socket pair on descriptor 3,
// creates and owns the shared audio block, sends commands, reads events and offers periods through
// the handshake. Tests, benchmarks and the velt-drive tool all use it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velt::drive {

using Json = nlohmann::json;
using Millis = std::chrono::milliseconds;

// A running velt-engine process and its control channel.
class EngineProcess {
 public:
  // Starts `engine_path` (argument zero = the path) with descriptor 3 on our socket pair. Extra
  // environment entries ("NAME=value") are added to ours. Does not wait for the ready event.
  static std::expected<EngineProcess, std::string> start(const std::string& engine_path,
                                                         const std::vector<std::string>& extra_env = {});
  EngineProcess(EngineProcess&&) noexcept;
  EngineProcess& operator=(EngineProcess&&) noexcept;
  ~EngineProcess();  // closes the channel and reaps the child (kills it if it does not exit in 5 s)

  // Writes one command line (compact JSON + line feed).
  bool send(const Json& command);
  // Writes raw bytes exactly as given (framing tests).
  bool send_raw(std::string_view bytes);
  // The next event, or nullopt when none arrives within the timeout or the channel closed.
  std::optional<Json> next_event(Millis timeout = Millis(5000));
  // Next event whose "event" equals `name`; the events skipped on the way are kept in `skipped`.
  std::optional<Json> wait_event(const std::string& name, Millis timeout = Millis(5000),
                                 std::vector<Json>* skipped = nullptr);
  // Closes our end of the channel; the engine exits on end of file.
  void close_channel();
  // Waits for the process to end; its exit status (or 128 + signal), nullopt on timeout.
  std::optional<int> wait_exit(Millis timeout = Millis(5000));
  pid_t pid() const { return pid_; }

 private:
  EngineProcess() = default;
  void shut_down();                          // close_channel, then reap (SIGKILL after 5 s)
  std::optional<Json> take_buffered_event();  // the next complete object line already read, if any
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  std::optional<int> exit_status_;  // set once the child has been reaped
};

// The shared audio block, created by the driver as the app would.
class SharedBlock {
 public:
  // Creates a fresh object under a unique name (shm_open O_CREAT|O_EXCL), sized and stamped with
  // the magic and version. The object is unlinked when the SharedBlock goes away.
  static std::expected<SharedBlock, std::string> create(std::uint32_t version = 5);
  SharedBlock(SharedBlock&&) noexcept;
  SharedBlock& operator=(SharedBlock&&) noexcept;
  ~SharedBlock();

  const std::string& name() const { return name_; }  // for "prepare"'s "shm"
  std::uint8_t* base() const { return base_; }

  float* input(std::uint32_t source, std::uint32_t channel) const;
  const float* output(std::uint32_t channel) const;
  std::uint64_t metric(std::uint32_t index) const;
  std::uint32_t status() const;
  std::uint64_t done_cycle() const;
  std::uint64_t state() const;

  // Offers one period: writes frames, mask and cycle, stores 2 and wakes the engine. The inputs
  // must be written before.
  void offer(std::uint64_t cycle, std::uint32_t frames, std::uint64_t source_mask);
  // Waits until the engine stores 4; false on timeout.
  bool wait_completed(Millis timeout = Millis(2000));
  // offer + wait_completed; the cycle number counts up by itself.
  bool run_period(std::uint32_t frames, std::uint64_t source_mask = 1, Millis timeout = Millis(2000));

 private:
  SharedBlock() = default;
  void release();  // unmaps and unlinks
  std::uint64_t* state_word() const;
  std::string name_;
  std::uint8_t* base_ = nullptr;
  std::uint64_t next_cycle_ = 1;
};

// Where the build put velt-engine (the app bundle in the build tree), for tests and tools.
std::string default_engine_path();

}  // namespace velt::drive
