// Log lines a plug-in writes while on the audio thread. Writing to standard error there would be a
// system call on the real-time thread, so the line is copied into a fixed ring and printed by the next
// main tick. Single producer (the audio thread of one adapter), single consumer (the main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "adapter_support/spsc_ring.h"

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
    RtLogLine line;
    line.severity = severity;
    std::size_t length = 0;
    if (message) {
      while (length < sizeof line.text - 1 && message[length] != '\0') ++length;
      std::memcpy(line.text, message, length);
    }
    line.text[length] = '\0';
    lines_.push(line);
  }

  // Main thread: hands every queued line to print(severity, text) in order.
  template <class Print>
  void drain(Print&& print) {
    RtLogLine line;
    while (lines_.pop(line)) print(line.severity, line.text);
  }

 private:
  SpscRing<RtLogLine, kLines> lines_;
};

}  // namespace mosk::clap_detail
