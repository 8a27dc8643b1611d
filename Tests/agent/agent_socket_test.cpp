// The agent socket's place and its guard: a private folder, a socket of the user's alone, one Velt at
// a time, and the socket of a Velt that died replaced.
#include "agent_socket.h"
#include "data_folder.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdlib>
#include <fstream>

namespace velt::agent {
namespace {

using velt::testing::ScratchDir;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A socket file at `path` that nobody listens on any more, as a Velt that was killed leaves it.
void leave_dead_socket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolder, IsVeltUnderXdgDataHomeElseUnderTheHomesLocalShare) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"/x/data", "/home/u", "/x/data/Velt"},
      {"/x/data/", "/home/u", "/x/data/Velt"},
      {"relative/data", "/home/u", "/home/u/.local/share/Velt"},
      {"", "/home/u", "/home/u/.local/share/Velt"},
      {nullptr, "/home/u", "/home/u/.local/share/Velt"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(data_folder().lexically_normal(), std::filesystem::path(c.folder)) << (c.xdg ? c.xdg : "(unset)");
  }
  ScopedEnvironment xdg("XDG_DATA_HOME", "/x/data");
  EXPECT_EQ(agent_socket_path(data_folder()), "/x/data/Velt/agent.sock");
}

TEST(AgentSocket, MakesAPrivateFolderAndASocketOfTheUsersAlone) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "share" / "Velt";
  auto socket = listen_agent_socket(folder);
  ASSERT_TRUE(socket) << socket.error().message;
  EXPECT_EQ(socket->path(), folder / "agent.sock");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(socket->path()), 0600u);
  EXPECT_EQ(std::filesystem::symlink_status(socket->path()).type(), std::filesystem::file_type::socket);
}

TEST(AgentSocket, AnExistingFolderOpenToOthersIsMadePrivate) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Velt";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0755);
  auto socket = listen_agent_socket(folder);
  ASSERT_TRUE(socket) << socket.error().message;
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(AgentSocket, ASecondVeltLearnsThatOneRunsAndLeavesItsSocketAlone) {
  ScratchDir scratch;
  auto first = listen_agent_socket(scratch.path() / "Velt");
  ASSERT_TRUE(first) << first.error().message;
  auto second = listen_agent_socket(scratch.path() / "Velt");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, ListenFailure::Kind::AlreadyRunning);
  EXPECT_EQ(second.error().message, "Velt is already running; it answers on " + first->path().string() + ".");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(first->path())));
}

TEST(AgentSocket, ASocketAnsweredByAProcessWithoutTheLockAlsoCountsAsRunning) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Velt";
  ASSERT_TRUE(prepare_private_folder(folder));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder / "agent.sock").c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  auto socket = listen_agent_socket(folder);
  ASSERT_FALSE(socket);
  EXPECT_EQ(socket.error().kind, ListenFailure::Kind::AlreadyRunning);
  ::close(fd);
}

TEST(AgentSocket, TheSocketOfAVeltThatDiedIsReplaced) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Velt";
  ASSERT_TRUE(prepare_private_folder(folder));
  leave_dead_socket(folder / "agent.sock");
  auto socket = listen_agent_socket(folder);
  ASSERT_TRUE(socket) << socket.error().message;
  EXPECT_EQ(mode_of(socket->path()), 0600u);
}

TEST(AgentSocket, AFileInTheSocketsPlaceIsNamedAndLeftAlone) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Velt";
  ASSERT_TRUE(prepare_private_folder(folder));
  std::ofstream(folder / "agent.sock") << "notes";
  auto socket = listen_agent_socket(folder);
  ASSERT_FALSE(socket);
  EXPECT_EQ(socket.error().kind, ListenFailure::Kind::Failed);
  EXPECT_NE(socket.error().message.find("is in the way of Velt's agent socket and is not a socket; move it away"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "agent.sock"));
}

TEST(AgentSocket, AFileInTheFoldersPlaceIsAnError) {
  ScratchDir scratch;
  std::ofstream(scratch.path() / "Velt") << "x";
  auto socket = listen_agent_socket(scratch.path() / "Velt");
  ASSERT_FALSE(socket);
  EXPECT_NE(socket.error().message.find("is not a folder; move it away"), std::string::npos) << socket.error().message;
}

TEST(AgentSocket, APathTooLongForASocketIsAnErrorThatSaysWhatToDo) {
  ScratchDir scratch;
  auto socket = listen_agent_socket(scratch.path() / std::string(120, 'v'));
  ASSERT_FALSE(socket);
  EXPECT_NE(socket.error().message.find("set XDG_DATA_HOME to a shorter folder"), std::string::npos) << socket.error().message;
}

TEST(AgentSocket, GoingAwayRemovesTheSocketFileAndLetsTheNextVeltListen) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Velt";
  {
    auto socket = listen_agent_socket(folder);
    ASSERT_TRUE(socket);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "agent.sock")));
  EXPECT_TRUE(listen_agent_socket(folder));
}

TEST(AgentSocket, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "Velt";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  auto socket = listen_agent_socket(folder);
  ASSERT_FALSE(socket);
  EXPECT_NE(socket.error().message.find("belongs to another user"), std::string::npos) << socket.error().message;
}

}  // namespace
}  // namespace velt::agent
