// A stand-in for the Velt app in the tests of velt-mcp. It listens on the agent socket
// ($XDG_DATA_HOME or $HOME/.local/share, plus Velt/agent.sock) and answers each connection with the
// next step of a script, then exits once the script is used up.
//
// Environment:
//   VELT_STANDIN_SCRIPT    file with one step per line (below); required
//   VELT_STANDIN_LOG       file that receives every request line, as received
//   VELT_STANDIN_PIDFILE   file that holds this process's id from start to a regular end
//   VELT_STANDIN_DELAY_MS  wait this long before listening (an app that starts slowly)
//
// Steps:
//   reply <text>   read the request, answer <text> and a line feed, close
//   raw <text>     read the request, answer <text> without a line feed, close
//   silent         read the request and never answer; close once the client has gone
//   close          read the request and close without answering
//
// Once listening it prints "ready" on standard output. With no connection for 60 seconds it gives up.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kIdleLimitMs = 60'000;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string socketPath() {
  std::string folder = environment("XDG_DATA_HOME");
  if (folder.empty()) folder = environment("HOME") + "/.local/share";
  return folder + "/Velt/agent.sock";
}

std::vector<std::string> readScript(const std::string& path) {
  std::vector<std::string> steps;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) steps.push_back(line);
  return steps;
}

// Reads the request up to its line feed (or the client's end) and appends it to the log.
void takeRequest(int connection, const std::string& logPath) {
  std::string request;
  char chunk[4096];
  while (request.find('\n') == std::string::npos) {
    const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    request.append(chunk, static_cast<std::size_t>(got));
  }
  if (!logPath.empty()) {
    std::ofstream log(logPath, std::ios::app);
    log << request;
    if (request.empty() || request.back() != '\n') log << '\n';
  }
}

void sendAll(int connection, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t wrote = send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

void waitForClientToLeave(int connection) {
  char chunk[256];
  while (recv(connection, chunk, sizeof chunk, 0) > 0) {}
}

void perform(const std::string& step, int connection, const std::string& logPath) {
  takeRequest(connection, logPath);
  const std::size_t space = step.find(' ');
  const std::string verb = step.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
  if (verb == "reply") sendAll(connection, rest + "\n");
  else if (verb == "raw") sendAll(connection, rest);
  else if (verb == "silent") waitForClientToLeave(connection);
}

}  // namespace

int main() {
  const std::vector<std::string> script = readScript(environment("VELT_STANDIN_SCRIPT"));
  const std::string logPath = environment("VELT_STANDIN_LOG");
  const std::string pidFile = environment("VELT_STANDIN_PIDFILE");
  if (!pidFile.empty()) std::ofstream(pidFile) << getpid() << '\n';
  if (const std::string delay = environment("VELT_STANDIN_DELAY_MS"); !delay.empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay.c_str())));

  const std::string path = socketPath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return 2;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(path.c_str());
  if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0)
    return 2;
  std::fputs("ready\n", stdout);
  std::fflush(stdout);

  for (const std::string& step : script) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, kIdleLimitMs) <= 0) break;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) break;
    perform(step, connection, logPath);
    close(connection);
  }
  unlink(path.c_str());
  close(listener);
  if (!pidFile.empty()) unlink(pidFile.c_str());
  return 0;
}
