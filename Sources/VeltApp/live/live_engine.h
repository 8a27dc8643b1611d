// The engine Velt runs its chains in: velt-engine started as a direct child, prepared on a fresh shared
// block for the server's rate and buffer size, every chain's plug-ins added in order on the chain's
// route, each set as the chain says. A plug-in that cannot load is left out and said why; the others
// play.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "chain_file.h"
#include "engine_chain.h"

namespace velt::app {

class LiveEngine {
 public:
  // Slot ids are the plug-ins' places across the chains, from 1; those in `held_back` (quarantined
  // plug-ins) are left out.
  static std::expected<LiveEngine, std::string> start(const std::vector<LiveChain>& chains, std::uint32_t rate,
                                                      std::uint32_t frames, std::uint64_t generation,
                                                      const std::set<int>& held_back);

  client::EngineChain& chain() { return chain_; }
  client::SharedBlock& block() { return chain_.block(); }
  std::uint32_t frames() const { return frames_; }
  std::uint32_t rate() const { return rate_; }
  // Whether the engine process still runs (it is reaped when it ended).
  bool alive();
  // How it ended, in words ("was killed by signal 9", "exited with status 1").
  std::string ending() const { return ending_; }
  // "prepare" again for another buffer size or rate (a new block, the next generation).
  std::expected<void, std::string> prepare(std::uint32_t rate, std::uint32_t frames, std::uint64_t generation);
  // The longest latency any source meets: its own chain's and the main chain's after it, in frames.
  std::uint32_t latency_frames() const;
  // After the engine died: the slot the thread that faulted was calling into, with the fault in words
  // ("SIGSEGV on the audio thread"); nothing when it did not die of a fault (ended from outside).
  std::optional<std::pair<int, std::string>> faulted_slot() const;
  // The slot the audio thread is calling into now (one that hangs stays there); nothing when none.
  std::optional<int> audio_slot() const;
  // Whether any plug-in plays (a chain with nothing loaded needs no engine to be heard).
  bool has_slots() const { return !chain_.slots().empty(); }

 private:
  explicit LiveEngine(client::EngineChain chain) : chain_(std::move(chain)) {}
  client::EngineChain chain_;
  std::uint32_t rate_ = 0, frames_ = 0;
  std::string ending_;
};

}  // namespace velt::app
