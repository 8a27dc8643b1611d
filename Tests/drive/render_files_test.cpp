// render's input and output files: the output's format by extension or --format, sample formats with
// dither, standard output, the output checked before any work and never left half written, files
// with more than two channels, truncated files, and the same bytes for the same render.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "run_program.h"
#include "scratch_dir_test.h"
#include "sound_fixture.h"
#include "stereo_audio.h"
#include "unique_fd.h"

namespace velt::drive {
namespace {

namespace fs = std::filesystem;
const std::string kDrive = VELT_DRIVE_PROGRAM;
const std::string kZam = std::string(VELT_TRIXIE_ROOT) + "/usr/lib/clap/";

class RenderFiles : public testing::ScratchDirTest {
 protected:
  testing::ProgramResult render(std::vector<std::string> args) const {
    args.insert(args.begin(), "render");
    return run_in_scratch(kDrive, std::move(args));
  }
  std::vector<std::string> scratch_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string bytes_of(const std::string& path) { return testing::slurp(path); }

TEST_F(RenderFiles, WritesTheFormatTheOutputAsksFor) {
  struct Case {
    std::string out;
    std::vector<std::string> options;
    int format;
  };
  const Case cases[] = {
      {"a.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"b.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"c.aiff", {"--bits", "24"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {"d.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"e.wav", {"--bits", "16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"f.wav", {"--bits", "32"}, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {"g.AIF", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"h.out", {"--format", "flac", "--bits", "16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
  };
  const StereoAudio signal = generated_test_signal(48000, 0.5);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--out", path(c.out), "--seconds", "0.5", "--plugin", kZam + "ZamCompX2.clap"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto result = render(args);
    ASSERT_EQ(result.status, 0) << c.out << "\n" << result.err;
    EXPECT_EQ(testing::sound_format(path(c.out)), c.format) << c.out;
    auto back = read_audio_file(path(c.out));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->frames(), signal.frames()) << c.out;
  }
  // Whole numbers are dithered, not truncated: the error against the float render stays within about
  // one step, and it is not the same as plain rounding.
  auto as_float = read_audio_file(path("a.wav"));
  auto as_16 = read_audio_file(path("e.wav"));
  ASSERT_TRUE(as_float && as_16);
  double worst = 0;
  std::size_t differs_from_rounding = 0;
  for (std::size_t f = 0; f < as_float->frames(); ++f) {
    worst = std::max(worst, std::fabs(double(as_16->left[f]) - as_float->left[f]) * 32768.0);
    differs_from_rounding += std::lround(as_float->left[f] * 32768.0) != std::lround(as_16->left[f] * 32768.0);
  }
  EXPECT_LE(worst, 2.0);
  EXPECT_GT(differs_from_rounding, as_float->frames() / 10);
}

TEST_F(RenderFiles, RefusesOutputsItCannotWriteBeforeAnyWork) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--out", path("no-folder/out.wav")}, 1, "cannot write " + path("no-folder/out.wav")},
      {{"--out", dir_.string(), "--format", "wav"}, 1, "it is a folder"},
      {{"--out", path("out.mp9")}, 2, "cannot tell the format"},
      {{"--out", path("out.wav"), "--format", "mp3"}, 2, "--format takes wav, flac, aiff or ogg"},
      {{"--out", path("out.wav"), "--bits", "12"}, 2, "--bits takes 16, 24, 32 or float"},
      {{"--out", path("out.flac"), "--bits", "float"}, 2, "FLAC holds 16 or 24 bits"},
      {{"--out", path("out.ogg"), "--bits", "16"}, 2, "Ogg Vorbis has no sample format"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--seconds", "0.1", "--plugin", kZam + "ZamCompX2.clap"});
    auto result = render(args);
    EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("chain:"), std::string::npos) << "the engine ran first:\n" << result.out;
    EXPECT_EQ(scratch_files(), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
  }
}

TEST_F(RenderFiles, FailedRendersLeaveNoOutput) {
  // An existing output is kept when the render fails, and no temporary file stays beside it.
  std::ofstream(path("out.wav")) << "precious";
  auto result = render({"--out", path("out.wav"), "--seconds", "0.2", "--plugin",
                        std::string(VELT_TEST_PLUGIN_DIR) + "/nan_writer.clap"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(bytes_of(path("out.wav")), "precious");
  EXPECT_EQ(scratch_files(), (std::vector<std::string>{"out.wav", "stderr.txt", "stdout.txt"}));
}

TEST_F(RenderFiles, WritesToStandardOutputThroughAPipe) {
  const std::string command = "'" + kDrive + "' render --seconds 0.5 --out - --plugin '" + kZam + "ZamCompX2.clap' 2>'" +
                              path("err.txt") + "' | cat > '" + path("piped.wav") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << testing::slurp(path("err.txt"));
  auto piped = read_audio_file(path("piped.wav"));
  ASSERT_TRUE(piped) << piped.error();
  ASSERT_EQ(render({"--seconds", "0.5", "--out", path("file.wav"), "--plugin", kZam + "ZamCompX2.clap"}).status, 0);
  auto file = read_audio_file(path("file.wav"));
  ASSERT_TRUE(file);
  EXPECT_EQ(piped->left, file->left);
  EXPECT_EQ(piped->right, file->right);
  // The report goes to standard error, out of the audio's way.
  EXPECT_NE(testing::slurp(path("err.txt")).find("output:"), std::string::npos);
}

TEST_F(RenderFiles, TheSameRenderGivesTheSameBytes) {
  for (const char* name : {"1.wav", "2.wav", "1.flac", "2.flac", "1.aiff", "2.aiff"}) {
    auto result = render({"--seconds", "0.3", "--out", path(name), "--plugin", kZam + "ZamCompX2.clap"});
    ASSERT_EQ(result.status, 0) << result.err;
    if (name[0] == '2') sleep(1);  // a time stamp would differ now
  }
  for (const char* extension : {".wav", ".flac", ".aiff"})
    EXPECT_EQ(bytes_of(path(std::string("1") + extension)), bytes_of(path(std::string("2") + extension))) << extension;
}

TEST_F(RenderFiles, FilesWithMoreThanTwoChannelsNeedAPick) {
  // Channel c holds the constant 0.1 * (c + 1).
  ASSERT_TRUE(testing::write_sound(path("six.wav"), 6, 48000, 4800, [](std::size_t, int c) { return 0.1f * (c + 1); }));
  auto refused = render({"--in", path("six.wav"), "--out", path("out.wav")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("has 6 channels"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--channels"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(path("out.wav")));

  struct Case {
    std::string pick;
    float left, right;
  };
  for (const Case& c : {Case{"3,4", 0.3f, 0.4f}, Case{"6,1", 0.6f, 0.1f}, Case{"5", 0.5f, 0.5f}}) {
    auto picked = render({"--in", path("six.wav"), "--out", path("out.wav"), "--channels", c.pick});
    ASSERT_EQ(picked.status, 0) << picked.err;
    auto out = read_audio_file(path("out.wav"));
    ASSERT_TRUE(out && out->frames() == 4800);
    EXPECT_FLOAT_EQ(out->left[100], c.left) << c.pick;
    EXPECT_FLOAT_EQ(out->right[100], c.right) << c.pick;
  }
  auto beyond = render({"--in", path("six.wav"), "--out", path("x.wav"), "--channels", "1,7"});
  EXPECT_EQ(beyond.status, 1);
  EXPECT_NE(beyond.err.find("names one beyond them"), std::string::npos) << beyond.err;
  auto malformed = render({"--in", path("six.wav"), "--out", path("x.wav"), "--channels", "1-2"});
  EXPECT_EQ(malformed.status, 2);

  // Mono plays on both sides, as before.
  ASSERT_TRUE(testing::write_sound(path("mono.wav"), 1, 48000, 4800, [](std::size_t, int) { return 0.25f; }));
  ASSERT_EQ(render({"--in", path("mono.wav"), "--out", path("out.wav")}).status, 0);
  auto mono = read_audio_file(path("out.wav"));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->left, mono->right);
}

TEST_F(RenderFiles, ATruncatedFileIsRenderedWithAWarning) {
  ASSERT_TRUE(testing::write_sound(path("in.wav"), 2, 48000, 48000, [](std::size_t, int) { return 0.25f; }));
  fs::resize_file(path("in.wav"), fs::file_size(path("in.wav")) / 2);
  auto result = render({"--in", path("in.wav"), "--out", path("out.wav")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("looks truncated"), std::string::npos) << result.err;
  auto whole = render({"--out", path("whole.wav"), "--seconds", "0.2"});
  EXPECT_EQ(whole.err.find("truncated"), std::string::npos) << whole.err;
}

TEST_F(RenderFiles, WritesDevicesAndPipesWhereTheyLeadWithoutReplacingThem) {
  // A link to /dev/null, a FIFO and a link to standard output (a pipe): each is written where it
  // leads and stays what it was; without an extension each takes WAV, as standard output does.
  const std::vector<std::string> chain = {"--seconds", "0.5", "--plugin", kZam + "ZamCompX2.clap"};
  fs::create_symlink("/dev/null", dir_ / "discard");
  ASSERT_EQ(::mkfifo(path("stream").c_str(), 0600), 0);
  // The test holds the FIFO open as its reader, with room for the whole render.
  const UniqueFd fifo(::open(path("stream").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(fifo.valid());
  ASSERT_GT(::fcntl(fifo.get(), F_SETPIPE_SZ, 1 << 20), 0);
  for (const char* target : {"discard", "stream"}) {
    std::vector<std::string> args = {"--out", path(target)};
    args.insert(args.end(), chain.begin(), chain.end());
    const auto result = render(args);
    EXPECT_EQ(result.status, 0) << target << ": " << result.err;
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "discard"));
  EXPECT_TRUE(fs::is_fifo(path("stream")));
  std::string streamed;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fifo.get(), buffer, sizeof buffer)) > 0;) streamed.append(buffer, static_cast<std::size_t>(got));
  std::ofstream(path("streamed.wav"), std::ios::binary) << streamed;

  fs::create_symlink("/dev/stdout", dir_ / "out-link");
  const std::string command = "'" + kDrive + "' render --out '" + path("out-link") + "' --seconds 0.5 --plugin '" + kZam +
                              "ZamCompX2.clap' 2>'" + path("err.txt") + "' | cat > '" + path("piped.wav") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << testing::slurp(path("err.txt"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "out-link"));
  EXPECT_NE(testing::slurp(path("err.txt")).find("output:"), std::string::npos) << "the report is out of the audio's way";

  std::vector<std::string> args = {"--out", path("file.wav")};
  args.insert(args.end(), chain.begin(), chain.end());
  ASSERT_EQ(render(args).status, 0);
  const auto file = read_audio_file(path("file.wav"));
  ASSERT_TRUE(file);
  for (const char* name : {"streamed.wav", "piped.wav"}) {
    const auto audio = read_audio_file(path(name));
    ASSERT_TRUE(audio) << name << ": " << audio.error();
    EXPECT_EQ(audio->left, file->left) << name;
    EXPECT_EQ(audio->right, file->right) << name;
  }
}

}  // namespace
}  // namespace velt::drive
