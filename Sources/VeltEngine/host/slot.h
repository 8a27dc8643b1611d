// One hosted plug-in. The Host owns its slots; the audio thread reaches a slot only through
// rt_chain, under chain_lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "adapter.h"
#include "gui/live_window.h"

namespace velt::engine {

// Routes 1 to 31 are the chains of the sources of the same number; 0 is the main chain.
inline constexpr std::uint32_t kMaxRoute = 31;

struct Slot {
  std::int32_t id = 0;
  // Written by the main thread under chain_lock; read by the audio thread under chain_lock.
  std::uint32_t route = 0;
  std::string source;  // the app's label; stored, never interpreted
  std::string path;
  std::string uid;
  std::string name;
  std::unique_ptr<mosk::PluginAdapter> adapter;
  // Written by the main thread, read by the audio thread without the lock; may change mid-period.
  std::atomic<bool> bypass{false};
  // Set by the audio thread when live_process failed (and by prepare when the slot could not be made
  // live); read by the main thread's tick. Cleared when the slot is made live again.
  std::atomic<bool> failed{false};
  bool failure_reported = false;  // main thread; never cleared
  // Audio thread (and prepare while it does not run): periods in a row whose output held a sample
  // that is infinite or not a number.
  std::uint32_t non_finite_periods = 0;
  // Set by the audio thread when it reset the plug-in for that; the tick reports it and clears it.
  std::atomic<bool> reset_done{false};
  bool live = false;              // main thread
  std::uint32_t input_channels = 0;
  std::uint32_t output_channels = 0;
  // The open editor window and its views (main thread). A slot has a header exactly while it has a
  // window; the window owns both views, so these only name them.
  mosk::gui::LiveWindow* window = nullptr;
  mosk::gui::EditorHeader* header = nullptr;
  mosk::gui::GenericControls* generic = nullptr;
};

}  // namespace velt::engine
