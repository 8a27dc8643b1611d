// EngineProcess: velt-engine started as a child with a socket pair on descriptor 3, its commands and
// its line-framed events. The Velt app and velt-drive both run the engine through it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velt::client {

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

}  // namespace velt::client
