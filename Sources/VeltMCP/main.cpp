// velt-mcp: the agent tool server. An AI agent's host starts it and speaks MCP (JSON-RPC 2.0, one
// object per line) on standard input and output; each tool call goes to the running Velt app over
// its agent socket. Nothing is ever written to standard error.
#include "line_loop.h"

#include <unistd.h>

int main(int argc, char** argv) {
  using namespace velt::mcp;
  try {
    Server server(Settings::fromEnvironment(argc > 0 ? argv[0] : nullptr));
    return runLineLoop(server, STDIN_FILENO, STDOUT_FILENO);
  } catch (...) {
    return 1;  // out of memory at start; stay silent on standard error
  }
}
