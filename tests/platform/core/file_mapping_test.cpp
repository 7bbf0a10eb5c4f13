// Paths, file queries and mappings: what each refuses, in which words, and that a mapping
// writes through to its file.
#include <vorn/core/file_mapping.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <failure.hpp>
#include <vorn/core/exception_base.hpp>

namespace {

namespace fs = std::filesystem;
using vorn::testing::first_message;

// Gives each test a fresh directory holding one 64-byte file of 'a', so that sizes and untouched
// bytes are known exactly.
class FileMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorn-mapping-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so dir can be taken from tmpl only after this
    // call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    file = dir / "record";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a test maps it.
    std::ofstream(file, std::ios::binary) << std::string(64, 'a');
  }
  void TearDown() override { fs::remove_all(dir); }

  // The message of what `f` throws, or "<nothing thrown>".
  template <typename F>
  static std::string message(F&& f) {
    // Only vorn::exception is turned into text; an exception of another type leaves this function
    // and fails the test.
    try {
      f();
    } catch (const vorn::exception& e) {
      return first_message(e);
    }
    return "<nothing thrown>";
  }

  fs::path dir, file;
};

TEST_F(FileMapping, QueriesTellMissingFilesAndDirectoriesApart) {
  EXPECT_TRUE(vorn::exists(vorn::path(file)));
  EXPECT_TRUE(vorn::exists(vorn::path(dir)));
  EXPECT_FALSE(vorn::exists(vorn::path(dir / "missing")));
  EXPECT_EQ(vorn::file_size(vorn::path(file)), 64u);
  const std::string missing = (dir / "missing").string();
  // rfind with position 0 gives 0 only when the message starts with this prefix. The reason after
  // the colon is left open, since its wording is not fixed here.
  EXPECT_EQ(message([&] {
              (void)vorn::file_size(vorn::path(missing));
            }).rfind("cannot get the size of \"" + missing + "\": ", 0),
            0u);
  // A directory exists, as checked above, yet asking for its size is an error and not some number.
  EXPECT_EQ(message([&] {
              (void)vorn::file_size(vorn::path(dir));
            }).rfind("cannot get the size of \"" + dir.string() + "\": ", 0),
            0u);
  // A name longer than the system takes cannot be looked up at all: that is an error, not a
  // missing file.
  const std::string too_long = (dir / std::string(5000, 'n')).string();
  EXPECT_EQ(message([&] {
              (void)vorn::exists(vorn::path(too_long));
            }).rfind("cannot tell whether \"" + too_long + "\" exists: ", 0),
            0u);
  EXPECT_EQ((vorn::path("a") / vorn::path("b")).generic_string(), "a/b");
  EXPECT_TRUE(vorn::path(std::string("x")) == vorn::path("x"));
}

TEST_F(FileMapping, WritesThroughTheMappingReachTheFile) {
  {
    vorn::file_mapping mapping(file.c_str(), vorn::read_write);
    EXPECT_EQ(mapping.get_mode(), vorn::read_write);
    EXPECT_STREQ(mapping.get_name(), file.c_str());
    vorn::mapped_region region(mapping, vorn::read_write, 0, 16);
    ASSERT_EQ(region.get_size(), 16u);
    std::memcpy(region.get_address(), "0123456789abcdef", 16);
    // The move hands the mapped bytes to the new region. The source reports size 0 and a null
    // address, and flushing it must still be harmless.
    vorn::mapped_region moved(std::move(region));
    EXPECT_EQ(region.get_size(), 0u);
    EXPECT_EQ(region.get_address(), nullptr);
    EXPECT_NO_THROW(region.flush());
    moved.flush();
  }
  // The region and its mapping are destroyed at the end of the block above, so the file is read
  // back with neither still open.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the 16 mapped bytes change; the other 48 of the 64 keep their 'a', and the file's length
  // stays the same.
  EXPECT_EQ(bytes, "0123456789abcdef" + std::string(48, 'a'));
}

TEST_F(FileMapping, RefusesWhatNoMappingCanHonour) {
  const std::string name = file.string();
  // This refusal is compared in full, as its message carries no trailing reason that could vary.
  EXPECT_EQ(message([&] { vorn::file_mapping(name.c_str(), vorn::write_only); }),
            "cannot map \"" + name + "\": a mapping cannot be write-only");
  EXPECT_EQ(message([&] {
              vorn::file_mapping((dir / "missing").c_str(), vorn::read_only);
            }).rfind("cannot open \"" + (dir / "missing").string() + "\" for mapping: ", 0),
            0u);
  // The file is opened for reading and writing, so the refusals that follow come from the region's
  // own length and mode.
  vorn::file_mapping mapping(name.c_str(), vorn::read_write);
  EXPECT_EQ(message([&] { vorn::mapped_region(mapping, vorn::read_write, 0, 0); }),
            "cannot map \"" + name + "\": the length is 0");
  EXPECT_EQ(message([&] { vorn::mapped_region(mapping, vorn::write_only, 0, 8); }),
            "cannot map \"" + name + "\": a mapping cannot be write-only");
  // Moving takes the name along with the file, which is why the next message quotes an empty name.
  vorn::file_mapping taken(std::move(mapping));
  EXPECT_EQ(message([&] { vorn::mapped_region(mapping, vorn::read_write, 0, 8); }),
            "cannot map \"\": the file mapping is empty");
  // A region may ask for less access than its mapping has: read-only over a read-write one is
  // accepted.
  EXPECT_NO_THROW(vorn::mapped_region(taken, vorn::read_only, 0, 8));
}

}  // namespace
