#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velt::mcp {
namespace {

void appendEscapedString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0x0f]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

// Writes one scalar; false when it cannot be expressed in JSON.
bool appendScalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return true;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case Json::value_t::string: appendEscapedString(out, value.get_ref<const std::string&>()); return true;
    case Json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); return true;
    case Json::value_t::number_unsigned: appendInteger(out, value.get<std::uint64_t>()); return true;
    case Json::value_t::number_float: {
      const double number = value.get<double>();
      if (!std::isfinite(number)) return false;
      out += shortestNumberText(number);
      return true;
    }
    default: return false;  // binary and discarded values have no JSON form
  }
}

// One open array or object on the writer's explicit stack.
struct OpenContainer {
  const Json* container;
  Json::const_iterator next;
  bool first = true;
};

}  // namespace

std::string shortestNumberText(double value) {
  if (value == 0) return "0";
  // Shortest round-trip digits in scientific form, for example "-1.2345e+02".
  char scientific[32];
  const auto [end, error] =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  const bool negative = text.front() == '-';
  const std::size_t ePosition = text.find('e');
  std::string digits;
  for (const char c : text.substr(negative ? 1 : 0, ePosition - (negative ? 1 : 0)))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  const std::string_view exponentText = text.substr(ePosition + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), exponent);

  // value = 0.digits * 10^point
  const int count = static_cast<int>(digits.size());
  const int point = exponent + 1;
  std::string out = negative ? "-" : "";
  if (count <= point && point <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else if (0 < point && point <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (-6 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (count > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    appendInteger(out, exponent < 0 ? -exponent : exponent);
  }
  return out;
}

std::optional<std::string> writeJson(const Json& value) {
  std::string out;
  if (!value.is_structured()) {
    if (!appendScalar(out, value)) return std::nullopt;
    return out;
  }
  std::vector<OpenContainer> stack;
  auto open = [&](const Json& container) {
    out.push_back(container.is_object() ? '{' : '[');
    stack.push_back({&container, container.cbegin()});
  };
  open(value);
  while (!stack.empty()) {
    OpenContainer& top = stack.back();
    const bool isObject = top.container->is_object();
    if (top.next == top.container->cend()) {
      out.push_back(isObject ? '}' : ']');
      stack.pop_back();
      continue;
    }
    if (!top.first) out.push_back(',');
    top.first = false;
    const auto element = top.next++;
    if (isObject) {
      appendEscapedString(out, element.key());
      out.push_back(':');
    }
    if (element->is_structured()) {
      open(*element);  // invalidates `top`; the loop picks the new top up
    } else if (!appendScalar(out, *element)) {
      return std::nullopt;
    }
  }
  return out;
}

std::string repairUtf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;    // no overlong forms
      if (lead == 0xED) high = 0x9F;   // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;    // no overlong forms
      if (lead == 0xF4) high = 0x8F;   // nothing above U+10FFFF
    }
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // A maximal valid prefix of a broken sequence is replaced by one U+FFFD.
    std::size_t valid = 1;
    while (valid < length && i + valid < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i + valid]);
      const unsigned char from = valid == 1 ? low : 0x80;
      const unsigned char to = valid == 1 ? high : 0xBF;
      if (byte < from || byte > to) break;
      ++valid;
    }
    if (valid == length) out.append(text.substr(i, length));
    else out += kReplacement;
    i += valid;
  }
  return out;
}

}  // namespace velt::mcp
