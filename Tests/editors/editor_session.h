// An engine process with editor windows on the X server of the test (Xvfb under CI), and a person's
// hands on it through XTest.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine_session.h"
#include "x11_session.h"

namespace velt::engine_test {

using velt::drive::WindowGeometry;
using velt::drive::X11Session;

constexpr double kHeaderHeight = 52;

class EditorTest : public EngineTest {
 protected:
  void SetUp() override;

  // Adds a slot with the plug-in `uid` of the bundle at `path`; true when the engine answered slot-added.
  bool addPlugin(std::int32_t id, const std::string& path, const std::string& uid);
  // Sends open-editor and returns its answer (editor-opened, or the error event).
  Json openEditor(std::int32_t id, const Json& header = Json::object(), const Json& extra = Json::object());
  // The engine's one visible top-level window, once it is mapped.
  std::optional<unsigned long> engineWindow(std::size_t expected_count = 1);
  // Waits until no window of the engine is visible.
  bool noEngineWindow();
  // Events that arrive within the time a few ticks take.
  std::vector<Json> eventsSoon();
  // The editor area (the window's X11 child below the header) of a top-level window.
  std::optional<unsigned long> editorArea(unsigned long window);
  // Waits until the window's editor area is width x height (the window that much plus the header).
  bool settlesAt(unsigned long window, int width, int height);
  // The plug-in's own window inside the editor area, once there is one.
  std::optional<unsigned long> plugInWindow(unsigned long window);
  // Opens slot `id`'s editor expecting the fallback: "generic" true and a 720 x 508 editor area.
  // Returns the window.
  std::optional<unsigned long> openExpectingGeneric(std::int32_t id);
  // close-editor answers editor-closed and the window goes.
  void closeExpectingClosed(std::int32_t id);
  // The person drags the window's edge so the editor area would be width x height; the editor area and
  // the plug-in's own window (named "size WxH ..." by the in-tree plug-ins) settle at the settled size.
  struct Drag {
    int width, height, settled_width, settled_height;
  };
  void expectDragsSettle(unsigned long window, unsigned long plugin, std::initializer_list<Drag> drags);

  X11Session x11;
};

// Polls `done` every 20 ms for up to `limit`; true once it holds.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Sets the _XEMBED_INFO flags of a plug-in's window (protocol version 0) over a connection of the
// test's own, as the window's owner would.
void set_embed_flags(unsigned long window, long flags);

// Resident memory of a process in kB.
long resident_kb(pid_t pid);
// Whether the process has a file whose path contains `part` mapped.
bool maps_file(pid_t pid, const std::string& part);

// Path of a real plug-in (clap or vst3 folder), or "" when missing.
std::string zam_plugin(const std::string& file_name);

}  // namespace velt::engine_test
