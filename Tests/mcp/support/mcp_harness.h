// What the velt-mcp tests share: a private home folder per test, the stand-in app, an app bundle
// tree to open, and velt-mcp itself as a child process spoken to over pipes.
#pragma once

#include "child_process.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velt::mcp::testing {

using Json = nlohmann::json;
using Environment = std::map<std::string, std::optional<std::string>>;

// Paths of the programs under test, set by the build.
std::string veltMcpProgram();
std::string veltPermissionProgram();
std::string standinAppProgram();

// A fresh temporary folder that acts as the user's home (HOME and XDG_DATA_HOME) for one test, with
// the stand-in app's script, request log and pid file. Removed, with any stand-in app still
// running from it, when the object goes away.
class TestHome {
 public:
  // `nestedFolder` is the data folder's path inside the temporary folder ("data" when empty); a long
  // one makes the socket path as long as a test needs.
  explicit TestHome(std::string nestedFolder = "");
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;
  ~TestHome();

  const std::filesystem::path& root() const { return root_; }
  std::string socketPath() const;
  // HOME, XDG_DATA_HOME and the stand-in's settings, plus `extra`.
  Environment environment(const Environment& extra = {}) const;

  // The stand-in app's steps, one per connection (see standin_app.cpp).
  void writeScript(const std::vector<std::string>& steps) const;
  // The requests the stand-in app received, each parsed.
  std::vector<Json> receivedRequests() const;
  // Waits until a stand-in app started from this home (by the test or by velt-mcp) has come to its
  // regular end, its socket gone; false if it is still there after a minute.
  bool waitForStandinToEnd() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path dataFolder_;
};

// The stand-in app started by the test itself, listening once the constructor returns.
class StandinApp {
 public:
  StandinApp(const TestHome& home, const std::vector<std::string>& steps, const Environment& extra = {});
  bool listening() const { return listening_; }
  // Waits for the stand-in to end after its script is used up.
  int wait() { return process_.wait(); }

 private:
  ChildProcess process_;
  bool listening_ = false;
};

// An app bundle tree under `parent`: Velt.app/Contents/Info.plist naming `executableName`,
// Contents/MacOS/<executableName> (a copy of the stand-in app) and Contents/Helpers/velt-mcp (a copy
// of the real one). Returns the path of that velt-mcp.
enum class PlistFormat { Xml, Binary };
std::filesystem::path makeAppBundle(const std::filesystem::path& parent, const std::string& executableName = "Velt",
                                    PlistFormat format = PlistFormat::Xml);

// velt-mcp running as a child process with the given home.
class McpServer {
 public:
  // `argv0` is the first argument the program gets; the program's path when empty.
  explicit McpServer(const TestHome& home, const Environment& extra = {}, const std::string& program = veltMcpProgram(),
                     const std::string& argv0 = "");

  // Writes one line (a line feed is added) and returns the next output line.
  std::optional<std::string> exchange(const std::string& line);
  // Sends a request and returns the response, parsed.
  Json request(const Json& message);
  // The result of a "tools/call" of `name` with `arguments`.
  Json callTool(const std::string& name, const Json& arguments = Json::object());

  // Ends standard input and waits for the end: exit status, remaining output and everything written
  // to standard error.
  struct Ending {
    int status;
    std::string output;
    std::string errors;
  };
  Ending finish();

  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  int nextId_ = 1;
};

// The text of a call result's single content item.
std::string resultText(const Json& callResult);
// Whether a call result is marked as an error (isError true; absent means not).
bool resultIsError(const Json& callResult);

}  // namespace velt::mcp::testing
