// What the live tests share: a private JACK server on the dummy driver under a name of its own (so
// tests run side by side), programs started with their output in files of the test's scratch folder,
// and sound files read back.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velt::app::testing {

using namespace std::chrono_literals;

// jackd -n NAME -d dummy -r 48000 -p FRAMES, stopped when the object goes away.
class JackServer {
 public:
  JackServer(const std::filesystem::path& scratch, std::uint32_t frames);
  ~JackServer();
  bool running() const { return pid_ > 0; }
  const std::string& name() const { return name_; }
  // "JACK_DEFAULT_SERVER=NAME" for the clients of this server.
  std::string environment() const { return "JACK_DEFAULT_SERVER=" + name_; }
  // Ends the server with `signal` and waits for it.
  void stop(int signal = SIGTERM);
  // Starts it again under the same name; false when it does not come up.
  bool start();

 private:
  std::filesystem::path scratch_;
  std::uint32_t frames_;
  std::string name_;
  pid_t pid_ = -1;
};

// The ports `port` is connected to now, sorted, asked of `server` by a client of its own.
std::vector<std::string> connections_of(const JackServer& server, const std::string& port);

// A program running with its standard output and error in NAME.out and NAME.err of the scratch folder.
class Program {
 public:
  Program(const std::filesystem::path& scratch, const std::string& name, const std::vector<std::string>& arguments,
          const std::vector<std::string>& extra_environment);
  ~Program();  // SIGKILL and reaped, if it still runs
  pid_t pid() const { return pid_; }
  // Waits until `text` shows in its standard output (or error); false after `limit`.
  bool wait_output(const std::string& text, std::chrono::milliseconds limit = 20s) const;
  bool wait_errors(const std::string& text, std::chrono::milliseconds limit = 20s) const;
  std::string errors() const;
  void signal(int number) const;
  // Its exit status (128 + signal when a signal ended it), -1 when it did not end within `limit`.
  int wait(std::chrono::milliseconds limit = 20s);

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

// A sound file's two channels.
struct Sound {
  std::vector<float> left, right;
  std::size_t frames() const { return left.size(); }
};
Sound read_sound(const std::filesystem::path& path);

}  // namespace velt::app::testing
