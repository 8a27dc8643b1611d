// The agent socket served: real connections from this process and from child processes, hostile
// ones among them, and the next client always answered.
#include "agent_channel.h"
#include "agent_client.h"
#include "agent_ops.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace velt::agent {
namespace {

using velt::testing::ScratchDir;
using namespace std::chrono_literals;

// A channel on a scratch folder whose "status" answers {"state":"Processing"} and whose
// "find_plugins" answers the search it got; `limits` as the test needs.
class ServedChannel {
 public:
  explicit ServedChannel(ChannelLimits limits = {}) {
    table_ = agent_op_table();
    table_.setHandler("status", [this](const Json&) -> OpResult {
      const int now = ++serving_;
      most_at_once_ = std::max(most_at_once_.load(), now);
      std::this_thread::yield();
      --serving_;
      return Json{{"state", "Processing"}};
    });
    table_.setHandler("find_plugins", [](const Json& args) -> OpResult { return Json{{"search", args.value("search", "")}}; });
    auto socket = listen_agent_socket(scratch_.path() / "Velt");
    EXPECT_TRUE(socket) << socket.error().message;
    channel_.emplace(std::move(*socket), [this](std::string_view line) { return table_.serve(line); }, limits);
  }

  std::filesystem::path socket() const { return channel_->socketPath(); }
  int mostAtOnce() const { return most_at_once_; }
  void stop() { channel_.reset(); }

  // The next client's plain request still answered.
  void expectAnswered() const {
    const auto reply = ask_agent(socket(), "status", Json::object(), 30s);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_FALSE(reply->isError) << reply->error;
    EXPECT_EQ(reply->result, (Json{{"state", "Processing"}}));
  }

 private:
  ScratchDir scratch_;
  OpTable table_;
  std::atomic<int> serving_{0};
  std::atomic<int> most_at_once_{0};
  std::optional<AgentChannel> channel_;
};

// A client connection made by the test and kept open as long as the test wants.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    connected_ = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    timeval limit{60, 0};  // a guard against a hang, not a measurement
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  bool connected() const { return connected_; }
  void send(std::string_view bytes) { ASSERT_EQ(::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
  void closeWriting() { ::shutdown(fd_.get(), SHUT_WR); }
  // Everything up to the channel's end of the connection.
  std::string receiveAll() {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::recv(fd_.get(), chunk, sizeof chunk, 0)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    return text;
  }

 private:
  UniqueFd fd_;
  bool connected_ = false;
};

std::string error_of(const std::string& reply) {
  const Json answer = Json::parse(reply.substr(0, reply.find('\n')), nullptr, false);
  return answer.is_object() && answer.contains("error") ? answer["error"].get<std::string>() : "(no error in " + reply + ")";
}

struct Hostile {
  const char* what;
  std::string bytes;  // sent as they are, then the client's writing end is closed
  std::string says;   // a piece of the error sentence; empty when no reply is due
};

TEST(AgentChannel, EveryHostileRequestGetsItsAnswerAndTheNextClientIsServed) {
  ServedChannel served;
  const std::string mebibyte(std::size_t{1} << 20, 'x');
  const std::vector<Hostile> cases = {
      {"a line over 1 MiB", "{\"op\":\"status\",\"pad\":\"" + mebibyte + "\"}\n", "longer than 1 MiB"},
      {"over 1 MiB with no line feed before the end", mebibyte + mebibyte, "longer than 1 MiB"},
      {"bad JSON", "{op: status}\n", "not valid JSON"},
      {"no op", "{\"args\":{}}\n", "names no op"},
      {"an unknown op", "{\"op\":\"play_louder\"}\n", "Velt has no op \"play_louder\""},
      {"a wrongly typed argument", "{\"op\":\"find_plugins\",\"args\":{\"search\":5}}\n", "must be a string, not a number (5)"},
      {"a NUL inside the line", std::string("{\"op\":\"sta\0tus\"}\n", 17), "not valid JSON"},
      {"nothing at all", "", ""},
  };
  for (const Hostile& hostile : cases) {
    const std::string reply = exchange_raw(served.socket(), hostile.bytes, 60s);
    if (hostile.says.empty()) EXPECT_EQ(reply, "") << hostile.what;
    else {
      EXPECT_TRUE(reply.ends_with("\n")) << hostile.what;
      EXPECT_EQ(std::count(reply.begin(), reply.end(), '\n'), 1) << hostile.what;
      EXPECT_NE(error_of(reply).find(hostile.says), std::string::npos) << hostile.what << ": " << reply;
    }
    served.expectAnswered();
  }
}

TEST(AgentChannel, ARequestIsTheFirstLineAndAHalfClosedConnectionStillGetsItsReply) {
  ServedChannel served;
  struct Case {
    std::string bytes;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"{\"op\":\"find_plugins\",\"args\":{\"search\":\"eq\"}}\n", "{\"result\":{\"search\":\"eq\"}}\n"},
      {"{\"op\":\"find_plugins\",\"args\":{\"search\":\"eq\"}}\r\n", "{\"result\":{\"search\":\"eq\"}}\n"},
      // Only the first line counts; what follows it is not read.
      {"{\"op\":\"find_plugins\",\"args\":{\"search\":\"a\"}}\n{\"op\":\"quit_velt\"}\n", "{\"result\":{\"search\":\"a\"}}\n"},
      // A request without its line feed, its sender done writing.
      {"{\"op\":\"find_plugins\",\"args\":{\"search\":\"b\"}}", "{\"result\":{\"search\":\"b\"}}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(exchange_raw(served.socket(), c.bytes, 60s), c.reply) << c.bytes;
}

TEST(AgentChannel, AClientThatSendsNothingOrHalfALineDoesNotHoldUpTheNext) {
  ServedChannel served;
  RawClient silent(served.socket());
  RawClient half(served.socket());
  ASSERT_TRUE(silent.connected() && half.connected());
  half.send("{\"op\":\"sta");
  served.expectAnswered();
  served.expectAnswered();
}

TEST(AgentChannel, AClientThatNeverFinishesItsLineIsAnsweredWhenItsTimeIsUp) {
  ChannelLimits limits;
  limits.requestTime = 200ms;
  ServedChannel served(limits);
  RawClient slow(served.socket());
  slow.send("{\"op\":\"status\"");
  EXPECT_EQ(error_of(slow.receiveAll()),
            "Velt got no whole request line within 200 milliseconds; send one JSON object and a line feed as soon as the connection is made.");
  served.expectAnswered();
}

TEST(AgentChannel, ManyOpenConnectionsMakeRoomForTheNextByDroppingTheOldest) {
  ChannelLimits limits;
  limits.maxConnections = 4;
  ServedChannel served(limits);
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 10; ++i) {
    idle.push_back(std::make_unique<RawClient>(served.socket()));
    ASSERT_TRUE(idle.back()->connected());
  }
  served.expectAnswered();
  // The first ones were dropped without a word; the channel ended their connections.
  EXPECT_EQ(idle.front()->receiveAll(), "");
}

TEST(AgentChannel, AClientThatDoesNotReadItsReplyDoesNotHoldUpTheNext) {
  ServedChannel served;
  RawClient deaf(served.socket());
  deaf.send("{\"op\":\"find_plugins\",\"args\":{\"search\":\"" + std::string(900000, 'y') + "\"}}\n");
  served.expectAnswered();
}

TEST(AgentChannel, RequestsFromManyClientsAtOnceAreServedOneAtATime) {
  ServedChannel served;
  std::vector<std::jthread> clients;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i)
    clients.emplace_back([&] {
      for (int j = 0; j < 25; ++j) {
        const auto reply = ask_agent(served.socket(), "status", Json::object(), 60s);
        if (reply && !reply->isError) ++answered;
      }
    });
  clients.clear();
  EXPECT_EQ(answered, 200);
  EXPECT_EQ(served.mostAtOnce(), 1);
}

TEST(AgentChannel, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ServedChannel served;
  // Open the way for the other user: the folder and socket are private to their owner otherwise.
  ::chmod(served.socket().parent_path().parent_path().c_str(), 0755);
  ::chmod(served.socket().parent_path().c_str(), 0755);
  ::chmod(served.socket().c_str(), 0666);
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(output[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const std::string reply = exchange_raw(served.socket(), "{\"op\":\"status\"}\n", 60s);
    [[maybe_unused]] const ssize_t wrote = ::write(output[1], reply.data(), reply.size());
    ::_exit(0);
  }
  ::close(output[1]);
  std::string reply;
  char chunk[512];
  for (ssize_t got; (got = ::read(output[0], chunk, sizeof chunk)) > 0;) reply.append(chunk, static_cast<std::size_t>(got));
  ::close(output[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(error_of(reply), "Velt takes requests only from the user it runs for.");
  served.expectAnswered();
}

TEST(AgentChannel, StoppingClosesTheSocketSoClientsLearnVeltIsNotRunning) {
  ServedChannel served;
  RawClient waiting(served.socket());
  const std::filesystem::path socket = served.socket();
  served.stop();
  EXPECT_EQ(waiting.receiveAll(), "");
  const auto reply = ask_agent(socket, "status", Json::object(), 30s);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, AskFailure::Kind::NotRunning);
}

}  // namespace
}  // namespace velt::agent
