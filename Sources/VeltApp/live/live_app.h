// Velt running: the main loop that keeps the JACK client, the engine and the moved connections in
// step with the server, reports the state, and on SIGINT or SIGTERM puts everything back and ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio_period.h"
#include "chain_file.h"
#include "connection_mover.h"
#include "jack_client.h"
#include "live_engine.h"

namespace velt::app {

class LiveApp {
 public:
  // `folder` is the data folder (private already): the chains and the record of moved connections.
  LiveApp(std::filesystem::path folder, std::vector<LiveChain> chains);
  ~LiveApp();
  // Runs until SIGINT or SIGTERM (blocked by the caller and read here); 0 then.
  int run();

 private:
  using Clock = std::chrono::steady_clock;
  void try_connect();
  void lose_server();
  void keep_engine();
  void stop_engine(const std::string& why);
  void follow_buffer_size();
  void report_state();
  // Ends an engine that left the periods unanswered for a second (it is replaced like one that died).
  void watch_for_hang(const PeriodCounts& now);
  void say_state(const std::string& state, const std::string& problem);
  bool chains_have_plugins() const;
  void shut_down();

  std::filesystem::path folder_;
  std::vector<LiveChain> chains_;
  AudioPeriod period_;
  std::unique_ptr<JackClient> jack_;
  std::optional<LiveEngine> engine_;
  ConnectionMover mover_;
  std::uint64_t generation_ = 0;
  Clock::time_point next_connect_{};
  Clock::time_point next_engine_start_{};
  std::string problem_;  // why nothing is processed, in words
  std::string said_;     // the state line said last
  PeriodCounts last_counts_{};
  Clock::time_point last_answer_{};
  std::set<int> quarantined_;        // slot ids held back after their plug-in crashed or hung the engine
  std::optional<int> hung_slot_;     // the slot the audio thread hung in, for the engine ended for it  // when the engine last answered a period (or was attached)
};

}  // namespace velt::app
