// A JACK client that plays a sound file, for the live tests: `velt-test-player NAME FILE [PORT ...]`.
// Registers "out_1" and "out_2", connects them to the PORTs given (the first to the odd ones), prints
// "ready" and plays silence until SIGUSR1; the file then starts at the beginning of the next period and
// silence follows it. Ends on SIGTERM or SIGINT.
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "test_client.h"

namespace {

std::atomic<bool> go{false};
jack_port_t* ports[2];
std::vector<float> samples[2];
std::size_t position = 0;

int process(jack_nframes_t frames, void*) {
  const bool playing = go.load(std::memory_order_acquire);
  for (int c = 0; c < 2; ++c) {
    auto* out = static_cast<float*>(jack_port_get_buffer(ports[c], frames));
    std::fill_n(out, frames, 0.0f);
    if (!playing) continue;
    const std::size_t left = samples[c].size() - std::min(position, samples[c].size());
    std::copy_n(samples[c].begin() + static_cast<std::ptrdiff_t>(samples[c].size() - left), std::min<std::size_t>(left, frames), out);
  }
  if (playing) position += frames;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velt-test-player NAME FILE [PORT ...]\n");
    return 2;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[2], SFM_READ, &info);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  for (int c = 0; c < 2; ++c) {
    samples[c].resize(static_cast<std::size_t>(info.frames));
    for (sf_count_t f = 0; f < info.frames; ++f)
      samples[c][static_cast<std::size_t>(f)] = interleaved[static_cast<std::size_t>(f * info.channels + std::min(c, info.channels - 1))];
  }

  const sigset_t wanted = block_signals({SIGUSR1, SIGTERM, SIGINT});
  jack_client_t* client = open_test_client(argv[1]);
  if (!client) return 1;
  ports[0] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  ports[1] = jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client, process, nullptr);
  if (jack_activate(client) != 0) return 1;
  for (int i = 3; i < argc; ++i) jack_connect(client, jack_port_name(ports[(i - 3) % 2]), argv[i]);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    int signal_number = 0;
    sigwait(&wanted, &signal_number);
    if (signal_number == SIGUSR1) {
      go.store(true, std::memory_order_release);
      continue;
    }
    break;
  }
  jack_client_close(client);
  return 0;
}
