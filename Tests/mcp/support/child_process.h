// A real child process for the tests and benchmarks of velt-mcp, with its standard input, output and
// error on pipes. Killed and reaped when the object goes away, if it still runs.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace velt::mcp::testing {

// This process's environment with the given variables set (or, when the value is nullopt, removed).
std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& changes);

class ChildProcess {
 public:
  // Starts `program` with `arguments` (argv[0] is the program path) and `environment` (NAME=value).
  ChildProcess(const std::string& program, const std::vector<std::string>& environment,
               const std::vector<std::string>& arguments = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes the text to the child's standard input; false if the child no longer reads.
  bool write(std::string_view text);
  // Ends the child's standard input.
  void closeInput();
  // The next line of standard output without its line feed, or nothing when the output ends or no
  // line arrives within `limit` (a guard against a hang, not a measurement).
  std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Everything still to come on standard output, up to its end.
  std::string readRemainingOutput();
  // Everything the child wrote to standard error, up to its end.
  std::string readAllErrors();
  // Waits for the child to end: its exit status, or -signal when a signal ended it.
  int wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string buffered_;
};

}  // namespace velt::mcp::testing
