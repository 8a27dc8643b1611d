#include "editor_session.h"

#include <fstream>
#include <sstream>

// After the test headers: Xlib's macros (None, Bool) would clash with names in them.
#include <X11/Xlib.h>

namespace velt::engine_test {

void EditorTest::SetUp() {
  ASSERT_TRUE(x11.ok()) << "these tests need an X display (run them under xvfb-run)";
  ASSERT_TRUE(x11.can_send_input()) << "the X server offers no XTest";
  EngineTest::SetUp();
}

bool EditorTest::addPlugin(std::int32_t id, const std::string& path, const std::string& uid) {
  const std::vector<Json> answer = exchange({{"cmd", "add-slot"}, {"id", id}, {"path", path}, {"uid", uid}});
  EXPECT_EQ(named(answer, "slot-added").size(), 1u) << Json(answer);
  return named(answer, "slot-added").size() == 1;
}

Json EditorTest::openEditor(std::int32_t id, const Json& header, const Json& extra) {
  Json command = {{"cmd", "open-editor"}, {"id", id}, {"header", header}};
  for (auto& [key, value] : extra.items()) command[key] = value;
  const std::vector<Json> answer = exchange(command);
  EXPECT_EQ(answer.size(), 1u) << Json(answer);
  return answer.empty() ? Json() : answer.front();
}

std::optional<unsigned long> EditorTest::engineWindow(std::size_t expected_count) {
  std::vector<unsigned long> windows;
  eventually([&] {
    windows = x11.windows_of(engine->pid());
    return windows.size() == expected_count;
  });
  if (windows.size() != expected_count) return std::nullopt;
  return windows.back();
}

bool EditorTest::noEngineWindow() {
  return eventually([&] { return x11.windows_of(engine->pid()).empty(); });
}

std::vector<Json> EditorTest::eventsSoon() { return eventsAfterTicks(); }

std::optional<unsigned long> EditorTest::editorArea(unsigned long window) {
  for (unsigned long child : x11.children(window)) {
    auto g = x11.geometry(child);
    auto top = x11.geometry(window);
    if (g && top && g->y - top->y == static_cast<int>(kHeaderHeight)) return child;
  }
  return std::nullopt;
}

bool EditorTest::settlesAt(unsigned long window, int width, int height) {
  return eventually([&] {
    auto g = x11.geometry(window);
    return g && g->width == width && g->height == height + static_cast<int>(kHeaderHeight);
  });
}

std::optional<unsigned long> EditorTest::plugInWindow(unsigned long window) {
  std::optional<unsigned long> found;
  eventually([&] {
    auto area = editorArea(window);
    if (!area) return false;
    auto children = x11.children(*area);
    if (!children.empty()) found = children.front();
    return found.has_value();
  });
  return found;
}

std::optional<unsigned long> EditorTest::openExpectingGeneric(std::int32_t id) {
  EXPECT_EQ(openEditor(id), (Json{{"event", "editor-opened"}, {"slot", id}, {"width", 0}, {"height", 0}, {"generic", true}}));
  auto window = engineWindow();
  EXPECT_TRUE(window);
  if (window) {
    EXPECT_TRUE(settlesAt(*window, 720, 508));
  }
  return window;
}

void EditorTest::closeExpectingClosed(std::int32_t id) {
  EXPECT_EQ(exchange({{"cmd", "close-editor"}, {"id", id}}), (std::vector<Json>{{{"event", "editor-closed"}, {"slot", id}}}));
  EXPECT_TRUE(noEngineWindow());
}

void EditorTest::expectDragsSettle(unsigned long window, unsigned long plugin, std::initializer_list<Drag> drags) {
  for (const Drag& drag : drags) {
    SCOPED_TRACE(std::to_string(drag.width) + " x " + std::to_string(drag.height));
    x11.resize(window, drag.width, drag.height + static_cast<int>(kHeaderHeight));
    EXPECT_TRUE(settlesAt(window, drag.settled_width, drag.settled_height))
        << x11.geometry(window)->width << " x " << x11.geometry(window)->height;
    const std::string size = std::to_string(drag.settled_width) + "x" + std::to_string(drag.settled_height);
    EXPECT_TRUE(eventually([&] { return x11.title(plugin).starts_with("size " + size); })) << x11.title(plugin);
    EXPECT_TRUE(eventually([&] {
      auto g = x11.geometry(plugin);
      return g && g->width == drag.settled_width && g->height == drag.settled_height;
    }));
  }
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void set_embed_flags(unsigned long window, long flags) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  const long value[2] = {0, flags};
  XChangeProperty(display, window, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
  XCloseDisplay(display);  // sends the change
}

long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

bool maps_file(pid_t pid, const std::string& part) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::string zam_plugin(const std::string& file_name) {
  const bool vst3 = file_name.ends_with(".vst3");
  return real_plugin(std::string(vst3 ? "../vst3/" : "") + file_name);
}

}  // namespace velt::engine_test
