#include "live_engine.h"

#include <signal.h>
#include <sys/wait.h>

#include <atomic>

#include <algorithm>
#include <cmath>
#include <map>

#include "diagnostics.h"
#include "block_layout.h"
#include "engine_path.h"

namespace velt::app {

std::expected<LiveEngine, std::string> LiveEngine::start(const std::vector<LiveChain>& chains, std::uint32_t rate,
                                                         std::uint32_t frames, std::uint64_t generation,
                                                         const std::set<int>& held_back) {
  auto started = client::EngineChain::start(client::default_engine_path());
  if (!started) return std::unexpected(started.error());
  LiveEngine engine(std::move(*started));
  if (auto prepared = engine.prepare(rate, frames, generation); !prepared) return std::unexpected(prepared.error());
  int next_id = 1;
  for (std::size_t c = 0; c < chains.size(); ++c) {
    const LiveChain& chain = chains[c];
    for (const LivePlugin& plugin : chain.plugins) {
      const int id = next_id++;
      const std::string what = "chain " + std::to_string(c + 1) + " (" + chain.input + "), plug-in " + plugin.path;
      if (held_back.contains(id)) continue;
      if (auto added = engine.chain_.add_slot(id, {plugin.path, plugin.uid}, chain.source, nullptr, "Velt"); !added) {
        diagnose(what + " left out: " + added.error());
        continue;
      }
      for (const auto& [param, text] : plugin.settings) {
        if (auto set = engine.chain_.set_param(id, param, text); !set)
          diagnose(what + ": " + param + " stays as it was: " + set.error());
      }
    }
  }
  return engine;
}

std::expected<void, std::string> LiveEngine::prepare(std::uint32_t rate, std::uint32_t frames, std::uint64_t generation) {
  auto prepared = chain_.prepare(rate, frames, generation);
  if (!prepared) return std::unexpected(prepared.error());
  for (const auto& failure : prepared->value("failures", client::Json::array()))
    diagnose("plug-in " + std::to_string(failure.value("slot", 0)) + " cannot play: " + failure.value("message", ""));
  rate_ = rate;
  frames_ = frames;
  return {};
}

bool LiveEngine::alive() {
  if (!ending_.empty()) return false;
  const auto status = chain_.engine().wait_exit(client::Millis(0));
  if (!status) return true;
  ending_ = *status > 128 ? "was ended by signal " + std::to_string(*status - 128)
                          : "exited with status " + std::to_string(*status);
  return false;
}

namespace {

template <typename T>
T block_word(client::SharedBlock& block, std::size_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(block.base() + offset)).load(std::memory_order_acquire);
}

std::string signal_name(int number) {
  switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal " + std::to_string(number);
  }
}

}  // namespace

std::optional<std::pair<int, std::string>> LiveEngine::faulted_slot() const {
  auto& block = const_cast<client::EngineChain&>(chain_).block();
  const auto fault = block_word<std::uint32_t>(block, block::kFaultOffset);
  if (fault == 0) return std::nullopt;
  const int signal = static_cast<int>(fault & 0xff);
  const auto thread = (fault >> 8) & 0xff;
  const std::size_t offset = thread == block::kFaultOnAudioThread ? block::kAudioWorkingSlotOffset
                             : thread == block::kFaultOnMainThread ? block::kMainWorkingSlotOffset
                                                                   : 0;
  if (offset == 0) return std::nullopt;
  const auto slot = block_word<std::uint64_t>(block, offset);
  if (slot == 0) return std::nullopt;
  return std::pair{static_cast<int>(slot - 1), signal_name(signal) + (thread == block::kFaultOnAudioThread
                                                                          ? " on the audio thread"
                                                                          : " on the main thread")};
}

std::optional<int> LiveEngine::audio_slot() const {
  auto& block = const_cast<client::EngineChain&>(chain_).block();
  const auto slot = block_word<std::uint64_t>(block, block::kAudioWorkingSlotOffset);
  if (slot == 0) return std::nullopt;
  return static_cast<int>(slot - 1);
}

std::uint32_t LiveEngine::latency_frames() const {
  std::map<std::uint32_t, double> route_seconds;
  for (const auto& slot : chain_.slots()) route_seconds[slot.route] += slot.latency_seconds;
  const double main = route_seconds[0];
  double longest = main;
  for (const auto& [route, seconds] : route_seconds) longest = std::max(longest, route == 0 ? main : seconds + main);
  return static_cast<std::uint32_t>(std::llround(std::max(longest, 0.0) * rate_));
}

}  // namespace velt::app
