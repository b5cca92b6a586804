#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/whole_file.h"
#include "files.h"

namespace {

// Success, or the reason of the fault.
testing::AssertionResult done(const common::Result<void>& step)
{
    if (step)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << step.error().message;
}

// The reason of a fault; empty when the step succeeded.
std::string faultOf(const common::Result<void>& step) { return step ? std::string() : step.error().message; }

TEST(WholeFile, WrittenBytesReadBackAndReplaceTheEarlierFile)
{
    ScratchDir scratch;
    const std::string path = scratch.path("f.bin");
    ASSERT_TRUE(done(common::writeFileAtomically(path, "earlier")));
    const std::string bytes("a\0b\r\n中文\xff", 10);
    ASSERT_TRUE(done(common::writeFileAtomically(path, bytes)));
    EXPECT_EQ(common::readWholeFile(path), bytes);
    ASSERT_TRUE(done(common::writeFileAtomically(path, "")));
    EXPECT_EQ(common::readWholeFile(path), "");
    EXPECT_FALSE(common::readWholeFile(scratch.path("none")));
}

// A write that fails (the disk full, the target taken by a folder, no such folder)
// is reported, leaves what was at the target as it was and no temporary file.
TEST(WholeFile, FailedWriteLeavesTheTargetAlone)
{
    ScratchDir scratch;
    const std::string file = scratch.path("record.html");
    ASSERT_TRUE(done(common::writeFileAtomically(file, "earlier")));
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_NE(faultOf(common::writeFileAtomically(file, std::string(10000, 'x'))), "");
    }
    EXPECT_EQ(common::readWholeFile(file), "earlier");

    const std::string folder = scratch.path("taken");
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_NE(faultOf(common::writeFileAtomically(folder, "x")), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));

    EXPECT_NE(faultOf(common::writeFileAtomically(scratch.path("no/record.html"), "x")), "");

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(scratch.dir()))
        ++entries;
    EXPECT_EQ(entries, 2u);  // record.html and taken: no temporary file left
}

std::vector<std::string> entriesOf(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What is not a regular file is never replaced nor written through: a folder, a
// FIFO, a device, a symbolic link (whose target stays as it was).
TEST(WholeFile, TargetsThatAreNoRegularFileAreRefused)
{
    ScratchDir scratch;
    const std::string victim = scratch.path("victim");
    ASSERT_TRUE(done(common::writeFileAtomically(victim, "victim")));
    std::filesystem::create_directory(scratch.path("folder"));
    ASSERT_EQ(::mkfifo(scratch.path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(victim, scratch.path("link"));
    const std::vector<std::string> before = entriesOf(scratch.dir());

    for (const std::string& target :
         {scratch.path("folder"), scratch.path("fifo"), scratch.path("link"), std::string("/dev/null")}) {
        SCOPED_TRACE(target);
        const std::string fault = faultOf(common::writeFileAtomically(target, "new"));
        EXPECT_NE(fault.find("it is a"), std::string::npos) << fault;
    }
    EXPECT_EQ(entriesOf(scratch.dir()), before);
    EXPECT_TRUE(std::filesystem::is_fifo(scratch.path("fifo")));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.path("link")));
    EXPECT_EQ(readFile(victim), "victim");
}

// A replaced file keeps its permission bits; the longest legal name works, since
// the temporary name is short; a file abandoned before its commit leaves the target
// and the folder as they were.
TEST(WholeFile, ModeKeptLongNamesAndAbandonedFiles)
{
    ScratchDir scratch;
    const std::string path = scratch.path(std::string(255, 'n'));
    ASSERT_TRUE(done(common::writeFileAtomically(path, "first")));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(done(common::writeFileAtomically(path, "second")));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "second");
    {
        common::AtomicFile file;
        ASSERT_TRUE(done(file.open(path)));
        file.write(std::string(200000, 'x'));  // past the buffer: bytes on disk already
        EXPECT_EQ(entriesOf(scratch.dir()).size(), 2u);
    }
    EXPECT_EQ(entriesOf(scratch.dir()), std::vector<std::string>{std::string(255, 'n')});
    EXPECT_EQ(readFile(path), "second");
}

// Writers racing for one path leave one whole file, either one's, and nothing else.
TEST(WholeFile, RacingWritersLeaveOneWholeFile)
{
    ScratchDir scratch;
    const std::string path = scratch.path("record.html");
    const std::string a(300000, 'a'), b(200000, 'b');
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(done(common::writeFileAtomically(path, bytes)));
        }
    };
    std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
    first.join();
    second.join();
    const std::string now = readFile(path);
    EXPECT_TRUE(now == a || now == b) << now.size();
    EXPECT_EQ(entriesOf(scratch.dir()), std::vector<std::string>{"record.html"});
}

// Reads stop at their bound and name the fault; a folder is a fault, not an empty file.
TEST(WholeFile, BoundedReads)
{
    ScratchDir scratch;
    const auto endless = common::readFileBounded("/dev/zero", 1000);
    ASSERT_FALSE(endless);
    EXPECT_TRUE(endless.error().tooLarge);
    EXPECT_EQ(endless.error().message, "larger than 1000 bytes");
    EXPECT_EQ(endless.error().head, std::string(1000, '\0'));
    const auto folder = common::readFileBounded(scratch.dir(), 1000);
    ASSERT_FALSE(folder);
    EXPECT_FALSE(folder.error().tooLarge);
    EXPECT_EQ(folder.error().message, "Is a directory");
    EXPECT_FALSE(common::readWholeFile(scratch.dir()));
}

}  // namespace
