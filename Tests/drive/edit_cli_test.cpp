// velt-drive edit --screenshot with the real zam plug-ins on the test's X server: a picture of each
// editor window with the plug-in's own editor drawn in it, exit status 0, and no window left.
#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "scratch_dir_test.h"
#include "x11_session.h"

namespace velt::drive::testing {
namespace {

using EditCli = ScratchDirTest;

constexpr int kHeaderHeight = 52;

// Distinct colours of a PNG below the header; 0 when it cannot be read.
std::size_t editor_colours(const std::string& png, int& width, int& height) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  std::set<std::uint32_t> colours;
  width = height = 0;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = kHeaderHeight; y < height; ++y)
      for (int x = 0; x < width; ++x)
        colours.insert(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(image);
  return colours.size();
}

TEST_F(EditCli, ScreenshotsShowEachRealEditorDrawnAndTheProgramLeavesNoWindow) {
  X11Session x11;
  ASSERT_TRUE(x11.ok()) << "this test needs an X display (run it under xvfb-run)";
  const std::size_t windows_before = x11.mapped_count();
  const std::string root = std::string(VELT_TRIXIE_ROOT) + "/usr/lib";
  // The same plug-in in both formats: two windows of one name, each pictured on its own.
  const ProgramResult result = run_in_scratch(VELT_DRIVE_PROGRAM, {"edit", root + "/clap/ZamCompX2.clap",
                                                                   root + "/vst3/ZamCompX2.vst3", "--screenshot", path("shots")});
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<std::string> pictures;
  std::error_code no_folder;
  for (const auto& entry : std::filesystem::directory_iterator(path("shots"), no_folder))
    pictures.push_back(entry.path().string());
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{path("shots/1-ZamCompX2.png"), path("shots/2-ZamCompX2.png")})) << result.out;
  // One picture taken of each window, none of one window under the other's name.
  std::size_t saved = 0;
  for (std::size_t at = result.out.find("saved:"); at != std::string::npos; at = result.out.find("saved:", at + 1)) ++saved;
  EXPECT_EQ(saved, 2u) << result.out;
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    int width = 0, height = 0;
    EXPECT_GT(editor_colours(picture, width, height), 16u) << "the editor area is flat";
    EXPECT_GT(width, 0);
    EXPECT_GT(height, kHeaderHeight);
  }
  // The windows went with the engine.
  x11.sync();
  EXPECT_LE(x11.mapped_count(), windows_before);
}

}  // namespace
}  // namespace velt::drive::testing
