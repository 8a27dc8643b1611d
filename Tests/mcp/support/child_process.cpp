#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "spawn_process.h"
#include "unique_fd.h"

extern char** environ;

namespace velt::mcp::testing {
namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string readToEnd(int fd) {
  std::string text;
  char chunk[65536];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) result.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& environment,
                           const std::vector<std::string>& arguments) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  const UniqueFd childInput(in[0]);
  input_ = in[1];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  const UniqueFd childOutput(out[1]);
  output_ = out[0];
  if (pipe2(err, O_CLOEXEC) != 0) return;
  const UniqueFd childErrors(err[1]);
  errors_ = err[0];

  SpawnOptions options;
  options.arguments = arguments;
  options.environment = environment;
  options.descriptors = {{childInput.get(), STDIN_FILENO}, {childOutput.get(), STDOUT_FILENO},
                         {childErrors.get(), STDERR_FILENO}};
  pid_ = spawn_process(program, options).value_or(-1);
}

ChildProcess::~ChildProcess() {
  closeIfOpen(input_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait_for_exit(pid_);
  }
  closeIfOpen(output_);
  closeIfOpen(errors_);
}

bool ChildProcess::write(std::string_view text) {
  // A child that stopped reading must not take the test down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  while (!text.empty()) {
    const ssize_t wrote = ::write(input_, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void ChildProcess::closeInput() { closeIfOpen(input_); }

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char chunk[65536];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string ChildProcess::readRemainingOutput() {
  std::string rest = std::move(buffered_);
  buffered_.clear();
  return rest + readToEnd(output_);
}

std::string ChildProcess::readAllErrors() { return readToEnd(errors_); }

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  const std::optional<int> status = wait_for_exit(std::exchange(pid_, -1));
  if (!status) return -1;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status);
}

}  // namespace velt::mcp::testing
