// Velt's JACK client "Velt": its ports (two inputs per source a chain takes, two outputs), the process
// callback that runs each period through AudioPeriod, and what the server tells it (buffer size, ports
// and clients coming and going, the server shutting down), noted in atomics for the main loop to act
// on. Never starts a server: one that is not running is an error to try again later.
#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "audio_period.h"
#include "block_layout.h"

namespace velt::app {

class JackClient {
 public:
  // Opens "Velt" on the server JACK_DEFAULT_SERVER names (else the default one), registers two input
  // ports for each of `sources` ("NAME L", "NAME R" with its name from `source_names`) and the outputs
  // "Output L", "Output R", and activates.
  static std::expected<std::unique_ptr<JackClient>, std::string> open(AudioPeriod& period,
                                                                       const std::vector<std::uint32_t>& sources,
                                                                       const std::vector<std::string>& source_names);
  ~JackClient();  // deactivates and closes
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  jack_client_t* handle() const { return client_; }
  std::string name() const;
  std::uint32_t rate() const;
  std::uint32_t buffer_size() const;
  // The full names of a source's two input ports, and of the two outputs.
  std::array<std::string, 2> input_ports(std::uint32_t source) const;
  std::array<std::string, 2> output_ports() const;

  // What the server said since the last look.
  bool server_gone() const { return server_gone_.load(std::memory_order_acquire); }
  bool take_graph_change() { return graph_changed_.exchange(false, std::memory_order_acq_rel); }
  bool take_buffer_size_change() { return buffer_size_changed_.exchange(false, std::memory_order_acq_rel); }

  // The chain's latency in frames, added to what Velt's ports report (JACK latency ranges).
  void set_latency(std::uint32_t frames);
  // Stops the callbacks and Velt's connections, keeping the client open (for restoring connections).
  void deactivate();

 private:
  explicit JackClient(AudioPeriod& period) : period_(period) {}
  static int on_process(jack_nframes_t frames, void* self);
  static int on_buffer_size(jack_nframes_t frames, void* self);
  static void on_shutdown(jack_status_t code, const char* reason, void* self);
  static void on_port_registration(jack_port_id_t port, int registered, void* self);
  static void on_client_registration(const char* name, int registered, void* self);
  static void on_latency(jack_latency_callback_mode_t mode, void* self);

  AudioPeriod& period_;
  jack_client_t* client_ = nullptr;
  bool active_ = false;
  std::array<std::array<jack_port_t*, 2>, block::kSources> inputs_{};
  std::array<jack_port_t*, 2> outputs_{};
  std::atomic<bool> server_gone_{false}, graph_changed_{true}, buffer_size_changed_{false};
  std::atomic<std::uint32_t> latency_frames_{0};
};

}  // namespace velt::app
