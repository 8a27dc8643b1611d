// The process spawner: a child gets its standard streams and the descriptors named for it, nothing
// else, whatever close-on-exec flags this process has; a detached child belongs to no one here.
#include "spawn_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>

#include "read_to_end.h"
#include "unique_fd.h"

namespace velt {
namespace {

using testing::read_to_end;

struct Report {
  std::map<int, std::string> fds;  // descriptor -> what it refers to
  std::map<std::string, std::string> facts;  // session, parent, cwd, ignored
};

Report parse_report(const std::string& text) {
  Report report;
  std::istringstream lines(text);
  for (std::string word; lines >> word;) {
    if (word == "fd") {
      int fd = -1;
      std::string target;
      lines >> fd >> target;
      report.fds[fd] = target;
    } else {
      std::getline(lines >> std::ws, report.facts[word]);
    }
  }
  return report;
}

class SpawnProcessTest : public ::testing::Test {
 protected:
  // Runs the reporter with its standard output on a pipe plus `extra` descriptors; what it saw.
  Report run_reporter(std::vector<ChildFd> extra, bool detached = false) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    SpawnOptions options;
    options.descriptors = std::move(extra);
    options.descriptors.push_back({write_end.get(), STDOUT_FILENO});
    if (detached) {
      EXPECT_TRUE(spawn_detached(VELT_FD_REPORTER, options));
      write_end.reset();
      return parse_report(read_to_end(read_end.get()));
    }
    const auto pid = spawn_process(VELT_FD_REPORTER, options);
    EXPECT_TRUE(pid) << pid.error();
    write_end.reset();
    Report report = parse_report(read_to_end(read_end.get()));
    const auto status = wait_for_exit(*pid);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    return report;
  }

  static UniqueFd open_file(const char* path, int flags) { return UniqueFd(::open(path, flags)); }
};

TEST_F(SpawnProcessTest, AChildGetsOnlyItsStandardStreamsAndTheNamedDescriptors) {
  // Left open without close-on-exec, as a careless library might.
  const UniqueFd stray = open_file("/dev/zero", O_RDONLY);
  const UniqueFd named = open_file("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(stray.valid() && named.valid());

  const Report plain = run_reporter({});
  EXPECT_EQ(plain.fds.size(), 3u);
  EXPECT_TRUE(plain.fds.contains(0) && plain.fds.contains(1) && plain.fds.contains(2));
  EXPECT_TRUE(plain.fds.at(1).starts_with("pipe:"));

  const Report with_three = run_reporter({{named.get(), 3}});
  EXPECT_EQ(with_three.fds.size(), 4u);
  EXPECT_EQ(with_three.fds.at(3), "/dev/null");
}

TEST_F(SpawnProcessTest, DescriptorsKeepTheirNumberOrSwapPlacesAndTheGapsStayClosed) {
  const UniqueFd a = open_file("/dev/null", O_RDONLY | O_CLOEXEC);
  const UniqueFd b = open_file("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(a.valid() && b.valid());

  // The same number in parent and child: dup2 onto itself would leave close-on-exec set.
  const Report same = run_reporter({{b.get(), b.get()}});
  EXPECT_EQ(same.fds.size(), 4u) << "descriptors 3 up to the named one are closed";
  EXPECT_EQ(same.fds.at(b.get()), "/dev/zero");

  const Report swapped = run_reporter({{a.get(), b.get()}, {b.get(), a.get()}});
  EXPECT_EQ(swapped.fds.size(), 5u);
  EXPECT_EQ(swapped.fds.at(b.get()), "/dev/null");
  EXPECT_EQ(swapped.fds.at(a.get()), "/dev/zero");
}

TEST_F(SpawnProcessTest, AChildStartsWithDefaultSignalDispositions) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const Report report = run_reporter({});
  std::signal(SIGPIPE, previous);
  const unsigned long long ignored = std::stoull(report.facts.at("ignored"), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "ignored signals " << report.facts.at("ignored");
}

TEST_F(SpawnProcessTest, ADetachedChildHasItsOwnSessionRunsInRootAndIsNotOurs) {
  const Report report = run_reporter({}, /*detached=*/true);
  EXPECT_EQ(report.fds.size(), 3u);
  EXPECT_EQ(report.facts.at("cwd"), "/");
  EXPECT_NE(report.facts.at("session"), std::to_string(getsid(0)));
  EXPECT_NE(report.facts.at("parent"), std::to_string(getpid()));
}

TEST_F(SpawnProcessTest, AProgramThatCannotBeStartedIsAnErrorWithTheReason) {
  for (const bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "detached" : "child");
    const std::string missing = "/nonexistent/velt-program";
    const std::string error = detached ? spawn_detached(missing).error() : spawn_process(missing).error();
    EXPECT_EQ(error, "No such file or directory");
  }
}

}  // namespace
}  // namespace velt
