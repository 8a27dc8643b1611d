// A JACK client that records, for the live tests: `velt-test-recorder NAME FILE SECONDS [PORT PORT]`.
// Registers "in_1" and "in_2", connects the two PORTs to them, prints "ready" once its first period
// came, records up to SECONDS (or until SIGTERM or SIGINT) and writes a 32-bit float WAV file.
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "test_client.h"

namespace {

jack_port_t* ports[2];
std::vector<float> recorded[2];
std::atomic<std::size_t> position{0};
std::atomic<bool> started{false};
std::atomic<bool> recording{false};

int process(jack_nframes_t frames, void*) {
  started.store(true, std::memory_order_release);
  if (!recording.load(std::memory_order_acquire)) return 0;
  const std::size_t at = position.load(std::memory_order_relaxed);
  const std::size_t take = std::min<std::size_t>(frames, recorded[0].size() - at);
  for (int c = 0; c < 2; ++c) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(ports[c], frames));
    std::copy_n(in, take, recorded[c].begin() + static_cast<std::ptrdiff_t>(at));
  }
  position.store(at + take, std::memory_order_release);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: velt-test-recorder NAME FILE SECONDS [PORT PORT]\n");
    return 2;
  }
  const sigset_t wanted = block_signals({SIGTERM, SIGINT});
  jack_client_t* client = open_test_client(argv[1]);
  if (!client) return 1;
  const std::uint32_t rate = jack_get_sample_rate(client);
  for (auto& channel : recorded) channel.assign(static_cast<std::size_t>(std::atof(argv[3]) * rate), 0.0f);
  ports[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  ports[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, process, nullptr);
  if (jack_activate(client) != 0) return 1;
  for (int i = 4; i < argc; ++i) jack_connect(client, argv[i], jack_port_name(ports[(i - 4) % 2]));
  // Ready once a period came after the connections were made.
  while (!started.load(std::memory_order_acquire)) usleep(1000);
  started.store(false, std::memory_order_release);
  while (!started.load(std::memory_order_acquire)) usleep(1000);
  recording.store(true, std::memory_order_release);
  std::printf("ready\n");
  std::fflush(stdout);
  timespec limit{static_cast<time_t>(std::atof(argv[3])) + 1, 0};
  sigtimedwait(&wanted, nullptr, &limit);
  jack_deactivate(client);
  const std::size_t frames = position.load(std::memory_order_acquire);
  jack_client_close(client);

  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(argv[2], SFM_WRITE, &info);
  if (!file) return 1;
  std::vector<float> interleaved(2 * frames);
  for (std::size_t f = 0; f < frames; ++f) {
    interleaved[2 * f] = recorded[0][f];
    interleaved[2 * f + 1] = recorded[1][f];
  }
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
  return 0;
}
