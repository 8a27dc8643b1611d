#include "op_table.h"

#include <exception>

namespace velt::agent {
namespace {

const char* type_words(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Number: return "a number";
    case ArgType::WholeNumber: return "a whole number";
    case ArgType::Boolean: return "true or false";
  }
  return "a value";
}

const char* json_type_words(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::number_float: return "a fractional number";
    default: return "a number";
  }
}

bool has_type(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::String: return value.is_string();
    case ArgType::Number: return value.is_number();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::WholeNumber:
      if (value.is_number_integer()) return true;
      if (!value.is_number_float()) return false;
      {
        const double number = value.get<double>();
        return number == static_cast<double>(static_cast<long long>(number)) && number > -9.0e18 && number < 9.0e18;
      }
  }
  return false;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i ? ", " : "") + words[i];
  return text;
}

std::string arg_list(const OpSpec& op) {
  if (op.args.empty()) return "it takes none";
  std::vector<std::string> names;
  for (const ArgSpec& arg : op.args) names.push_back(in_quotes(arg.name) + " (" + type_words(arg.type) + (arg.required ? ", required" : "") + ")");
  return "it takes " + joined(names);
}

// The deepest nesting of arrays and objects in `line`, counted outside strings; stops counting past
// `limit`, so that a hostile line costs one pass and nothing else.
int nesting_depth(std::string_view line, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : line) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

std::expected<Json, std::string> checked_args(const OpSpec& op, const Json& request) {
  const auto given = request.find("args");
  if (given == request.end() || given->is_null()) return Json::object();
  if (!given->is_object())
    return std::unexpected(in_quotes("args") + " must be an object of " + op.name + "'s arguments, not " + json_type_words(*given) +
                           "; " + arg_list(op) + ".");
  for (const auto& [name, value] : given->items()) {
    bool known = false;
    for (const ArgSpec& arg : op.args) known = known || arg.name == name;
    if (!known) return std::unexpected(op.name + " has no argument " + in_quotes(name) + "; " + arg_list(op) + ".");
  }
  for (const ArgSpec& arg : op.args) {
    const auto value = given->find(arg.name);
    if (value == given->end() || value->is_null()) {
      if (arg.required) return std::unexpected(op.name + " needs " + in_quotes(arg.name) + ", " + type_words(arg.type) + "; " + arg_list(op) + ".");
      continue;
    }
    if (!has_type(*value, arg.type))
      return std::unexpected(in_quotes(arg.name) + " of " + op.name + " must be " + type_words(arg.type) + ", not " + json_type_words(*value) +
                             " (" + value->dump(-1, ' ', false, Json::error_handler_t::replace) + ").");
  }
  Json args = Json::object();
  for (const auto& [name, value] : given->items())
    if (!value.is_null()) args[name] = value;
  return args;
}

}  // namespace

std::string result_line(const Json& result) {
  return Json{{"result", result}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string error_line(std::string_view message) {
  return Json{{"error", std::string(message)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string too_long_message() {
  return "The request is longer than 1 MiB, the most Velt reads; send one JSON object of an op and its arguments on one line.";
}

void OpTable::add(OpSpec op) {
  std::string name = op.name;
  ops_.insert_or_assign(std::move(name), std::move(op));
}

bool OpTable::setHandler(std::string_view name, OpHandler handler) {
  const auto op = ops_.find(name);
  if (op == ops_.end()) return false;
  op->second.handler = std::move(handler);
  return true;
}

const OpSpec* OpTable::find(std::string_view name) const {
  const auto op = ops_.find(name);
  return op == ops_.end() ? nullptr : &op->second;
}

std::vector<std::string> OpTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, op] : ops_) names.push_back(name);
  return names;
}

std::string OpTable::serve(std::string_view line) const {
  static const std::string kExample = R"({"op":"status","args":{}})";
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxRequestBytes) return error_line(too_long_message());
  if (nesting_depth(line, kMaxRequestDepth) > kMaxRequestDepth)
    return error_line("The request nests deeper than " + std::to_string(kMaxRequestDepth) +
                      " levels; an op's arguments are plain strings, numbers and booleans, as in " + kExample + ".");
  Json request;
  try {
    request = Json::parse(line);
  } catch (const Json::parse_error& error) {
    return error_line("The request is not valid JSON (at byte " + std::to_string(error.byte) + "); send one JSON object on one line, such as " +
                      kExample + ".");
  }
  if (!request.is_object())
    return error_line("The request must be a JSON object such as " + kExample + ", not " + json_type_words(request) + ".");
  if (const auto version = request.find("v"); version != request.end() && *version != 1)
    return error_line("This Velt understands requests of version 1 (\"v\":1); the request asked for " +
                      version->dump(-1, ' ', false, Json::error_handler_t::replace) + ".");
  const auto op_name = request.find("op");
  if (op_name == request.end() || !op_name->is_string())
    return error_line("The request names no op; give \"op\" as a string, such as " + kExample + ". Velt's ops are " + joined(names()) + ".");
  const std::string& name = op_name->get_ref<const std::string&>();
  const OpSpec* op = find(name);
  if (!op) return error_line("Velt has no op " + in_quotes(name) + "; its ops are " + joined(names()) + ".");
  auto args = checked_args(*op, request);
  if (!args) return error_line(args.error());
  if (!op->handler) return error_line("This Velt cannot do " + in_quotes(name) + " yet.");
  try {
    OpResult result = op->handler(*args);
    return result ? result_line(*result) : error_line(result.error());
  } catch (const std::exception& error) {
    return error_line(name + " failed inside Velt: " + error.what());
  } catch (...) {
    return error_line(name + " failed inside Velt.");
  }
}

}  // namespace velt::agent
