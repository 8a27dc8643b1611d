#include "login_item.h"

#include "atomic_file.h"
#include "xdg_folder.h"

#include <string_view>
#include <system_error>

namespace velt::app {
namespace {

// The characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// The characters escaped with a backslash inside the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// A desktop entry's string value: its own escapes, applied after the Exec quoting.
std::string string_value(const std::string& text) {
  std::string value;
  for (const char c : text) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

}  // namespace

std::filesystem::path login_item_path() { return xdg_folder("XDG_CONFIG_HOME", ".config") / "autostart" / "velt.desktop"; }

std::string desktop_exec_argument(const std::string& argument) {
  std::string quoted;
  const bool needsQuotes = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  for (const char c : argument) {
    if (c == '%') quoted += '%';
    else if (needsQuotes && kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return string_value(needsQuotes ? "\"" + quoted + "\"" : quoted);
}

std::string login_item_text(const std::filesystem::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velt\n"
         "Comment=Plug-ins on the sound of every app\n"
         "Exec=" + desktop_exec_argument(program.string()) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::expected<void, std::string> set_open_at_login(bool open, const std::filesystem::path& program, const std::filesystem::path& entry) {
  std::error_code error;
  if (!open) {
    std::filesystem::remove(entry, error);
    if (error) return std::unexpected("Velt cannot remove its login entry " + entry.string() + ": " + error.message() + ".");
    return {};
  }
  std::filesystem::create_directories(entry.parent_path(), error);
  if (error) return std::unexpected("Velt cannot make the folder " + entry.parent_path().string() + " for its login entry: " + error.message() + ".");
  if (auto written = write_file_atomically(entry, login_item_text(program)); !written)
    return std::unexpected("Velt cannot write its login entry " + entry.string() + ": " + written.error() + ".");
  return {};
}

}  // namespace velt::app
