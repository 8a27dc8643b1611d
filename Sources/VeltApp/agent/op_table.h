// The dispatcher behind the agent socket: each op's name, the arguments it takes with their types,
// and its handler. A request line is checked against the table before any handler sees it, so a
// handler gets only arguments of the declared types and every malformed request is answered with a
// sentence that says what to send instead.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velt::agent {

using Json = nlohmann::json;

enum class ArgType { String, Number, WholeNumber, Boolean };

struct ArgSpec {
  std::string name;
  ArgType type = ArgType::String;
  bool required = false;
};

// What a handler answers: the op's result (any JSON value), or the sentence shown to the agent.
using OpResult = std::expected<Json, std::string>;
// `args` is an object holding only declared arguments, each of its declared type.
using OpHandler = std::function<OpResult(const Json& args)>;

struct OpSpec {
  std::string name;
  std::vector<ArgSpec> args;
  OpHandler handler;  // empty: the op is known but this Velt cannot do it yet
};

inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;
// Deeper requests are refused before they are parsed; no op takes nested arguments.
inline constexpr int kMaxRequestDepth = 32;

class OpTable {
 public:
  // Adds an op, or replaces the one of the same name.
  void add(OpSpec op);
  // Gives the op `name` its handler; false when the table has no such op.
  bool setHandler(std::string_view name, OpHandler handler);
  const OpSpec* find(std::string_view name) const;
  std::vector<std::string> names() const;

  // The reply line (without its line feed) for one request line: {"result": ...} or {"error": "..."}.
  // Never throws; a handler's exception becomes an error reply.
  std::string serve(std::string_view line) const;

 private:
  std::map<std::string, OpSpec, std::less<>> ops_;
};

// The reply lines every part of the channel writes.
std::string result_line(const Json& result);
std::string error_line(std::string_view message);

// The error answered for a line longer than kMaxRequestBytes.
std::string too_long_message();

}  // namespace velt::agent
