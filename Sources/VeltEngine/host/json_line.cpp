#include "host/json_line.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "text.h"

namespace velt::engine {

namespace {

// An array or object being read. `json` is null for one inside a member that holds too deep a
// nesting: it is read and dropped.
struct OpenContainer {
  Json* json;
  bool is_object;
};

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  std::optional<Json> read() {
    Json root;
    std::vector<OpenContainer> open;
    std::string key;
    bool want_value = true;
    for (;;) {
      skipSpace();
      if (want_value) {
        const char c = peek();
        if (c == '{' || c == '[') {
          ++pos_;
          const bool is_object = c == '{';
          if (open.size() == kMaxJsonDepth) dropTopLevelMember(open);
          open.push_back({place(root, open, key, is_object ? Json::object() : Json::array()), is_object});
          skipSpace();
          if (take(is_object ? '}' : ']')) {
            open.pop_back();
            want_value = false;
          } else if (is_object && !readKey(key)) {
            return std::nullopt;
          }
          continue;
        }
        Json scalar;
        if (!readScalar(scalar)) return std::nullopt;
        place(root, open, key, std::move(scalar));
        want_value = false;
        continue;
      }
      if (open.empty()) break;
      const bool is_object = open.back().is_object;
      if (take(',')) {
        if (is_object && !readKey(key)) return std::nullopt;
        want_value = true;
      } else if (take(is_object ? '}' : ']')) {
        open.pop_back();
      } else {
        return std::nullopt;
      }
    }
    if (pos_ != text_.size()) return std::nullopt;
    return root;
  }

 private:
  // Too deep: the member of the top-level value that holds this nesting becomes null, and everything
  // still open inside it is read on without being kept.
  static void dropTopLevelMember(std::vector<OpenContainer>& open) {
    if (open[1].json) *open[1].json = Json();
    for (std::size_t i = 1; i < open.size(); ++i) open[i].json = nullptr;
  }

  // Puts `value` where the next value goes; the placed value, or nullptr inside a dropped container.
  static Json* place(Json& root, std::vector<OpenContainer>& open, const std::string& key, Json value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    Json* parent = open.back().json;
    if (!parent) return nullptr;
    if (parent->is_array()) {
      parent->push_back(std::move(value));
      return &parent->back();
    }
    Json& member = (*parent)[key];  // a repeated key keeps its last value
    member = std::move(value);
    return &member;
  }

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool atEnd() const { return pos_ >= text_.size(); }

  bool take(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  void skipSpace() {
    while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
  }

  bool readKey(std::string& key) {
    skipSpace();
    if (!take('"') || !readString(key)) return false;
    skipSpace();
    return take(':');
  }

  bool readScalar(Json& out) {
    const char c = peek();
    if (c == '"') {
      ++pos_;
      std::string text;
      if (!readString(text)) return false;
      out = std::move(text);
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return readNumber(out);
    for (auto [word, value] : {std::pair<std::string_view, Json>{"true", true}, {"false", false}, {"null", nullptr}}) {
      if (text_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        out = value;
        return true;
      }
    }
    return false;
  }

  bool readHex4(std::uint32_t& unit) {
    if (text_.size() - pos_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') unit |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool readEscape(std::string& out) {
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t unit = 0;
    if (!readHex4(unit)) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      const std::size_t before = pos_;
      pos_ += 2;
      std::uint32_t low = 0;
      if (!readHex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        mosk::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      pos_ = before;  // a lone high surrogate; the next escape stands on its own
    }
    mosk::append_utf8(out, unit);
    return true;
  }

  // After the opening quote, up to and including the closing one. Raw bytes were checked as UTF-8.
  bool readString(std::string& out) {
    out.clear();
    while (!atEnd()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (!readEscape(out)) return false;
      } else {
        out.push_back(c);
      }
    }
    return false;
  }

  bool takeDigits() {
    const std::size_t start = pos_;
    while (!atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  template <typename Integer>
  static bool readInteger(std::string_view number, Json& out) {
    Integer value = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) return false;
    out = value;
    return true;
  }

  // Integers that fit 64 bits stay integers (negative ones signed); every other number is a double,
  // null when beyond a double's range.
  bool readNumber(Json& out) {
    const std::size_t start = pos_;
    take('-');
    if (take('0')) {
      if (!atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') return false;
    } else if (!takeDigits()) {
      return false;
    }
    bool integral = true;
    if (take('.')) {
      integral = false;
      if (!takeDigits()) return false;
    }
    if (take('e') || take('E')) {
      integral = false;
      if (!take('+')) take('-');
      if (!takeDigits()) return false;
    }
    const std::string_view number = text_.substr(start, pos_ - start);
    if (integral && (number.front() == '-' ? readInteger<std::int64_t>(number, out) : readInteger<std::uint64_t>(number, out))) {
      return true;
    }
    // strtod in the C locale: a point is always the decimal marker; underflow gives 0 or a
    // subnormal, overflow infinity.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(number);
    const double value = strtod_l(copy.c_str(), nullptr, c_locale);
    out = std::isfinite(value) ? Json(value) : Json();
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<Json> read_json_line(std::string_view line) {
  if (mosk::sanitize_utf8(line) != line) return std::nullopt;
  return LineReader(line).read();
}

}  // namespace velt::engine
