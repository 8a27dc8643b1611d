// Moving apps' sound through Velt and back. An app a chain takes is disconnected from the playback
// ports it played to and connected to the chain's inputs; Velt's outputs go to the chain's output.
// Every connection taken is kept in a record in the data folder, written at each change, so that what
// Velt moved is put back when it quits and, after Velt was killed or lost its server, by the next
// start. Apps no chain takes keep their connections untouched.
#pragma once

#include <jack/jack.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chain_file.h"
#include "jack_client.h"

namespace velt::app {

// An app's output port and the playback port it played to.
struct MovedConnection {
  std::string from;
  std::string to;
  bool operator==(const MovedConnection&) const = default;
};

// The record file: read (a missing or unreadable file is an empty record) and written whole.
std::vector<MovedConnection> read_moved_record(const std::filesystem::path& path);
void write_moved_record(const std::filesystem::path& path, const std::vector<MovedConnection>& moved);

class ConnectionMover {
 public:
  explicit ConnectionMover(std::filesystem::path record) : record_(std::move(record)) {}

  // Puts back what the record holds (a Velt before this one, or this one before it lost its server)
  // where both ports still exist, and empties it. Once, before the first take on a new client.
  void restore_recorded(jack_client_t* client);
  // Takes every app the chains name (or, for "All Apps", every app) that plays now; call again when
  // ports or clients came or went. Returns how many connections it moved this time.
  std::size_t take(const JackClient& velt, const std::vector<LiveChain>& chains);
  // Puts every moved connection back and empties the record; `client` (deactivated or not) makes the
  // connections.
  void restore(jack_client_t* client);
  const std::vector<MovedConnection>& moved() const { return moved_; }

 private:
  void save() const { write_moved_record(record_, moved_); }
  std::filesystem::path record_;
  std::vector<MovedConnection> moved_;
};

}  // namespace velt::app
