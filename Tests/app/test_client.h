// What the test player and recorder share: their signals taken by sigwait, and their JACK client.
#pragma once

#include <jack/jack.h>
#include <signal.h>

#include <cstdio>
#include <initializer_list>

// Blocks `numbers` in this thread (and the threads it starts) so that sigwait takes them.
inline sigset_t block_signals(std::initializer_list<int> numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (int n : numbers) sigaddset(&set, n);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// The client `name` on the server JACK_DEFAULT_SERVER names, never starting one; null (said on
// standard error) when there is none.
inline jack_client_t* open_test_client(const char* name) {
  jack_status_t status{};
  jack_client_t* client = jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
  if (!client) std::fprintf(stderr, "no JACK server (status %d)\n", static_cast<int>(status));
  return client;
}
