// PNG writing: pixels survive a round trip through libpng, a file is replaced whole, failures
// report and leave nothing behind, and screenshots of a draw list are repeatable.
#include "backend/png_writer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace cw {
namespace {

namespace fs = std::filesystem;

// Writes PNG files into a temporary folder made for each test and decodes them with libpng
// directly, so the expectations do not lean on the writer's own code. Pattern supplies the pixels,
// ReadPng gives back size and RGBA bytes, and the raw bytes and the folder's listing show what
// else a write left behind.
struct Read {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

Read ReadPng(const std::string& path) {
  Read r;
  png_image image;
  // libpng's simplified reader needs the struct zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return r;
  // Has to come before PNG_IMAGE_SIZE, which works out the buffer from the format: four bytes a
  // pixel, whatever the file itself stores.
  image.format = PNG_FORMAT_RGBA;
  r.width = static_cast<int>(image.width);
  r.height = static_cast<int>(image.height);
  r.rgba.resize(PNG_IMAGE_SIZE(image));
  r.ok = png_image_finish_read(&image, nullptr, r.rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return r;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of a directory listing is unspecified, so compare lists of one name at most, or sort
// first.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cw_png_XXXXXX").string();
    // mkdtemp writes the folder's real name over the six X characters, so it needs the string's
    // own writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Since 37 is odd, 256 bytes in a row are all different, and alpha varies along with the colours.
// Seed 3 starts 3, 40, 77, 114.
std::vector<uint8_t> Pattern(int w, int h, int seed) {
  std::vector<uint8_t> p(static_cast<size_t>(w * h * 4));
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<uint8_t>(i * 37 + static_cast<size_t>(seed));
  return p;
}

TEST_F(PngWriterTest, PixelsSurviveARoundTrip) {
  const int w = 7, h = 5;  // odd sizes catch row stride mistakes
  std::vector<uint8_t> pixels = Pattern(w, h, 3);
  std::string path = (dir_ / "shot.png").string(), error;
  ASSERT_TRUE(WritePng(path, w, h, pixels.data(), &error)) << error;
  Read r = ReadPng(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
  EXPECT_EQ(r.rgba, pixels);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"shot.png"}) << "no temporary file stays";
}

TEST_F(PngWriterTest, AnEarlierFileIsReplacedWhole) {
  std::string path = (dir_ / "shot.png").string();
  // 6400 bytes of pixels, then 24: size and content both tell which picture the file holds.
  std::vector<uint8_t> big = Pattern(40, 40, 1), small = Pattern(2, 3, 9);
  ASSERT_TRUE(WritePng(path, 40, 40, big.data(), nullptr));
  ASSERT_TRUE(WritePng(path, 2, 3, small.data(), nullptr));
  Read r = ReadPng(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.rgba, small);
  EXPECT_EQ(Names(dir_).size(), 1u);
}

TEST_F(PngWriterTest, FailuresReportAndLeaveNoFile) {
  std::vector<uint8_t> pixels = Pattern(4, 4, 0);
  struct Case {
    std::string path;
    int width;
    const uint8_t* rgba;
    const char* what;
  } const cases[] = {
      {(dir_ / "missing" / "shot.png").string(), 4, pixels.data(), "a folder that does not exist"},
      {(dir_ / "empty.png").string(), 0, pixels.data(), "no width"},
      {(dir_ / "null.png").string(), 4, nullptr, "no pixels"},
  };
  // Each case spoils one argument and leaves the others usable, and the error string is new each
  // time, so an earlier message cannot satisfy a later check.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WritePng(c.path, c.width, 4, c.rgba, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_FALSE(fs::exists(c.path)) << c.what;
  }
  EXPECT_TRUE(Names(dir_).empty()) << "no temporary file stays";
}

TEST_F(PngWriterTest, ScreenshotsShowTheListAndRepeat) {
  DrawList list;
  list.Reset(16, 8, Color{1, 0, 0, 1});
  DrawText t;
  t.text = "7";
  t.pixelSize = 8;
  t.transform = Affine2::Translate(8, 4);
  list.AddText(t);
  fs::path a = dir_ / "a.png", b = dir_ / "b.png";
  std::string error;
  ASSERT_TRUE(RenderScreenshot(list, a.string(), &error)) << error;
  ASSERT_TRUE(RenderScreenshot(list, b.string(), &error)) << error;
  // Compares the encoded files, not just their pixels, so anything that varies between runs, such
  // as a time stamp in the PNG, would fail here.
  EXPECT_EQ(Bytes(a), Bytes(b));
  Read r = ReadPng(a.string());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 16);
  EXPECT_EQ(r.height, 8);
  const uint8_t corner[4] = {r.rgba[0], r.rgba[1], r.rgba[2], r.rgba[3]};
  EXPECT_EQ(std::vector<uint8_t>(corner, corner + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

  list.Reset(0, 8, Color{});
  EXPECT_FALSE(RenderScreenshot(list, (dir_ / "none.png").string(), &error));
  EXPECT_FALSE(fs::exists(dir_ / "none.png"));
}

}  // namespace
}  // namespace cw
