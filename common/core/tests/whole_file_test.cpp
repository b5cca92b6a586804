#include "common/whole_file.h"
#include "files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(WholeFile, WrittenBytesReadBackAndReplaceTheEarlierFile)
{
    ScratchDir scratch;
    const std::string path = scratch.path("f.bin");
    std::string error;
    ASSERT_TRUE(common::writeFileAtomically(path, "earlier", error)) << error;
    const std::string bytes("a\0b\r\n中文\xff", 10);
    ASSERT_TRUE(common::writeFileAtomically(path, bytes, error)) << error;
    EXPECT_EQ(common::readWholeFile(path), bytes);
    ASSERT_TRUE(common::writeFileAtomically(path, "", error)) << error;
    EXPECT_EQ(common::readWholeFile(path), "");
    EXPECT_FALSE(common::readWholeFile(scratch.path("none")));
}

// A write that fails (the disk full, the target taken by a folder, no such folder)
// is reported, leaves what was at the target as it was and no temporary file.
TEST(WholeFile, FailedWriteLeavesTheTargetAlone)
{
    ScratchDir scratch;
    const std::string file = scratch.path("record.html");
    std::string error;
    ASSERT_TRUE(common::writeFileAtomically(file, "earlier", error)) << error;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(common::writeFileAtomically(file, std::string(10000, 'x'), error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(common::readWholeFile(file), "earlier");

    const std::string folder = scratch.path("taken");
    std::filesystem::create_directories(folder + "/inside");
    error.clear();
    EXPECT_FALSE(common::writeFileAtomically(folder, "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));

    error.clear();
    EXPECT_FALSE(common::writeFileAtomically(scratch.path("no/record.html"), "x", error));
    EXPECT_FALSE(error.empty());

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(scratch.dir()))
        ++entries;
    EXPECT_EQ(entries, 2u);  // record.html and taken: no ".part" left
}

}  // namespace
