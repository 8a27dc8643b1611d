#include "live_fixture.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "spawn_process.h"
#include "unique_fd.h"

extern char** environ;

namespace velt::app::testing {
namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wait_text(const std::filesystem::path& path, const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (slurp(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || name_of(x) == name_of(entry);
    if (!replaced) merged.push_back(entry);
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

pid_t start_with_files(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
                       const std::filesystem::path& out, const std::filesystem::path& err) {
  const UniqueFd in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const UniqueFd out_fd(::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  const UniqueFd err_fd(::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  SpawnOptions options;
  options.arguments = arguments;
  options.environment = environment_with(extra_environment);
  options.descriptors = {{in.get(), 0}, {out_fd.get(), 1}, {err_fd.get(), 2}};
  auto pid = spawn_process(arguments.at(0), options);
  return pid ? *pid : -1;
}

// Whether a client can reach the server `name` now.
bool server_answers(const std::string& name) {
  jack_status_t status{};
  jack_client_t* probe = jack_client_open("velt-test-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                          &status, name.c_str());
  if (!probe) return false;
  jack_client_close(probe);
  return true;
}

}  // namespace

JackServer::JackServer(const std::filesystem::path& scratch, std::uint32_t frames) : scratch_(scratch), frames_(frames) {
  // The probes that find no server yet would fill the test's output with libjack's complaints.
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  static std::atomic<unsigned> counter{0};
  name_ = "velt-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  start();
}

JackServer::~JackServer() { stop(); }

bool JackServer::start() {
  pid_ = start_with_files({"/usr/bin/jackd", "-n", name_, "-d", "dummy", "-r", "48000", "-p", std::to_string(frames_)},
                          {"JACK_NO_AUDIO_RESERVATION=1"}, scratch_ / "jackd.out", scratch_ / "jackd.err");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (pid_ > 0 && !server_answers(name_)) {
    if (std::chrono::steady_clock::now() > deadline || wait_for_exit(pid_, 0ms)) {
      stop(SIGKILL);
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  return pid_ > 0;
}

void JackServer::stop(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  if (!wait_for_exit(pid_, 10s)) {
    ::kill(pid_, SIGKILL);
    wait_for_exit(pid_);
  }
  pid_ = -1;
}

std::vector<std::string> connections_of(const JackServer& server, const std::string& port) {
  std::vector<std::string> found;
  jack_status_t status{};
  jack_client_t* client = jack_client_open("velt-test-look", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                           &status, server.name().c_str());
  if (!client) return found;
  if (jack_port_t* handle = jack_port_by_name(client, port.c_str())) {
    const char** connected = jack_port_get_all_connections(client, handle);
    for (const char** p = connected; p && *p; ++p) found.emplace_back(*p);
    if (connected) jack_free(connected);
  }
  jack_client_close(client);
  std::sort(found.begin(), found.end());
  return found;
}

Program::Program(const std::filesystem::path& scratch, const std::string& name, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extra_environment)
    : out_(scratch / (name + ".out")), err_(scratch / (name + ".err")) {
  pid_ = start_with_files(arguments, extra_environment, out_, err_);
}

Program::~Program() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait_for_exit(pid_);
}

bool Program::wait_output(const std::string& text, std::chrono::milliseconds limit) const { return wait_text(out_, text, limit); }
bool Program::wait_errors(const std::string& text, std::chrono::milliseconds limit) const { return wait_text(err_, text, limit); }
std::string Program::errors() const { return slurp(err_); }
void Program::signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

int Program::wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto status = wait_for_exit(pid_, limit);
  if (!status) return -1;
  pid_ = -1;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

Sound read_sound(const std::filesystem::path& path) {
  Sound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return sound;
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  for (sf_count_t f = 0; f < info.frames; ++f) {
    sound.left.push_back(interleaved[static_cast<std::size_t>(f * info.channels)]);
    sound.right.push_back(interleaved[static_cast<std::size_t>(f * info.channels + (info.channels > 1 ? 1 : 0))]);
  }
  return sound;
}

}  // namespace velt::app::testing
