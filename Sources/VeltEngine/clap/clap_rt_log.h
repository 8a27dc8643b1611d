// Log lines a plug-in writes while on the audio thread. Writing to standard error there would be a
// system call on the real-time thread, so the line is copied into a fixed ring and printed by the next
// main tick. Single producer (the audio thread of one adapter), single consumer (the main thread).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mosk::clap_detail {

struct RtLogLine {
  std::int32_t severity = 0;
  char text[256] = {};
};

class RtLogQueue {
 public:
  static constexpr std::size_t kLines = 32;

  // Real-time: copies at most 255 bytes of the message; drops the line when the ring is full.
  void push_RT(std::int32_t severity, const char* message) noexcept {
    const std::uint64_t write = write_index_.load(std::memory_order_relaxed);
    if (write - read_index_.load(std::memory_order_acquire) >= kLines) return;
    RtLogLine& line = lines_[write % kLines];
    line.severity = severity;
    std::size_t length = 0;
    if (message) {
      while (length < sizeof line.text - 1 && message[length] != '\0') ++length;
      std::memcpy(line.text, message, length);
    }
    line.text[length] = '\0';
    write_index_.store(write + 1, std::memory_order_release);
  }

  // Main thread: hands every queued line to print(severity, text) in order.
  template <class Print>
  void drain(Print&& print) {
    std::uint64_t read = read_index_.load(std::memory_order_relaxed);
    while (read != write_index_.load(std::memory_order_acquire)) {
      const RtLogLine& line = lines_[read % kLines];
      print(line.severity, line.text);
      ++read;
      read_index_.store(read, std::memory_order_release);
    }
  }

 private:
  std::array<RtLogLine, kLines> lines_{};
  std::atomic<std::uint64_t> write_index_{0};
  std::atomic<std::uint64_t> read_index_{0};
};

}  // namespace mosk::clap_detail
