#include "mcp_harness.h"

#include <plist/plist.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

namespace velt::mcp::testing {
namespace fs = std::filesystem;

std::string veltMcpProgram() { return VELT_MCP_PROGRAM; }
std::string veltPermissionProgram() { return VELT_PERMISSION_PROGRAM; }
std::string standinAppProgram() { return VELT_STANDIN_PROGRAM; }

TestHome::TestHome(std::string nestedFolder) {
  std::string pattern = (fs::temp_directory_path() / "velt-mcp-test-XXXXXX").string();
  if (mkdtemp(pattern.data())) root_ = pattern;
  dataFolder_ = nestedFolder.empty() ? root_ / "data" : root_ / nestedFolder;
  fs::create_directories(dataFolder_);
}

TestHome::~TestHome() {
  // A stand-in app that is still running (one velt-mcp started, or one that lost its client) ends here.
  std::ifstream pidFile(root_ / "standin.pid");
  if (pid_t pid = 0; pidFile >> pid && pid > 0) {
    // Only a process that still runs one of this test's programs: the pid may have been reused.
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    const bool ours = !error && (executable == fs::path(standinAppProgram()) ||
                                 executable.string().starts_with(root_.string() + "/"));
    if (ours) kill(pid, SIGKILL);
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string TestHome::socketPath() const { return (dataFolder_ / "Velt" / "agent.sock").string(); }

Environment TestHome::environment(const Environment& extra) const {
  Environment variables = {
      {"HOME", root_.string()},
      {"XDG_DATA_HOME", dataFolder_.string()},
      {"VELT_STANDIN_SCRIPT", (root_ / "script").string()},
      {"VELT_STANDIN_LOG", (root_ / "requests.log").string()},
      {"VELT_STANDIN_PIDFILE", (root_ / "standin.pid").string()},
      {"VELT_STANDIN_DELAY_MS", std::nullopt},
      {"VELT_MCP_TIMEOUT_MS", std::nullopt},
      {"VELT_MCP_OPEN_POLL_MS", std::nullopt},
  };
  for (const auto& [name, value] : extra) variables[name] = value;
  return variables;
}

void TestHome::writeScript(const std::vector<std::string>& steps) const {
  std::ofstream script(root_ / "script");
  for (const std::string& step : steps) script << step << '\n';
}

std::vector<Json> TestHome::receivedRequests() const {
  std::vector<Json> requests;
  std::ifstream log(root_ / "requests.log");
  for (std::string line; std::getline(log, line);) requests.push_back(Json::parse(line, nullptr, false));
  return requests;
}

bool TestHome::waitForStandinToEnd() const {
  for (int check = 0; check < 6000; ++check) {
    if (!fs::exists(root_ / "standin.pid")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

StandinApp::StandinApp(const TestHome& home, const std::vector<std::string>& steps, const Environment& extra)
    : process_((home.writeScript(steps), standinAppProgram()), environmentWith(home.environment(extra))) {
  listening_ = process_.readLine() == "ready";
}

namespace {

void writeBinaryInfoPlist(const fs::path& file, const std::string& executableName) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "CFBundleIdentifier", plist_new_string("app.velt.test"));
  plist_dict_set_item(root, "CFBundleExecutable", plist_new_string(executableName.c_str()));
  char* data = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &data, &length);
  std::ofstream(file, std::ios::binary).write(data, length);
  plist_to_bin_free(data);
  plist_free(root);
}

void writeXmlInfoPlist(const fs::path& file, const std::string& executableName) {
  std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n<dict>\n"
                         "  <key>CFBundleIdentifier</key>\n  <string>app.velt.test</string>\n"
                         "  <key>CFBundleExecutable</key>\n  <string>"
                      << executableName << "</string>\n</dict>\n</plist>\n";
}

}  // namespace

fs::path makeAppBundle(const fs::path& parent, const std::string& executableName, PlistFormat format) {
  const fs::path contents = parent / "Velt.app" / "Contents";
  fs::create_directories(contents / "MacOS");
  fs::create_directories(contents / "Helpers");
  if (format == PlistFormat::Binary) writeBinaryInfoPlist(contents / "Info.plist", executableName);
  else writeXmlInfoPlist(contents / "Info.plist", executableName);
  fs::copy_file(standinAppProgram(), contents / "MacOS" / executableName);
  fs::copy_file(veltMcpProgram(), contents / "Helpers" / "velt-mcp");
  return contents / "Helpers" / "velt-mcp";
}

McpServer::McpServer(const TestHome& home, const Environment& extra, const std::string& program,
                     const std::string& argv0)
    : process_(program, environmentWith(home.environment(extra)),
               argv0.empty() ? std::vector<std::string>{} : std::vector<std::string>{argv0}) {}

std::optional<std::string> McpServer::exchange(const std::string& line) {
  if (!process_.write(line + "\n")) return std::nullopt;
  return process_.readLine();
}

Json McpServer::request(const Json& message) {
  const std::optional<std::string> line = exchange(message.dump());
  return line ? Json::parse(*line, nullptr, false) : Json();
}

Json McpServer::callTool(const std::string& name, const Json& arguments) {
  const Json response = request({{"jsonrpc", "2.0"},
                                 {"id", nextId_++},
                                 {"method", "tools/call"},
                                 {"params", {{"name", name}, {"arguments", arguments}}}});
  return response.contains("result") ? response["result"] : Json();
}

McpServer::Ending McpServer::finish() {
  process_.closeInput();
  Ending ending;
  ending.output = process_.readRemainingOutput();
  ending.errors = process_.readAllErrors();
  ending.status = process_.wait();
  return ending;
}

std::string resultText(const Json& callResult) {
  if (!callResult.contains("content") || callResult["content"].size() != 1) return "<no single content item>";
  return callResult["content"][0].value("text", "<no text>");
}

bool resultIsError(const Json& callResult) { return callResult.value("isError", false); }

}  // namespace velt::mcp::testing
