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

// A target the user may not write is refused and left as it was, though the folder
// would let him replace it; root, whom the system lets write it, replaces it. A
// replaced file keeps owner, group and mode, set-id bits included (root can hand a
// file to an owner or group that no account names, so no second user is needed).
TEST(WholeFile, ReadOnlyTargetsAreRefusedAndOwnersKept)
{
    const bool root = ::geteuid() == 0;
    struct Row {
        const char* name;
        unsigned mode;
        uid_t owner;  // -1: the caller
        gid_t group;  // -1: the caller's
        bool rootOnly;
    };
    const Row rows[] = {
        {"read-only", 0444, uid_t(-1), gid_t(-1), false},
        {"nobody may write", 0000, uid_t(-1), gid_t(-1), false},
        {"another owner", 0644, 61234, gid_t(-1), true},
        {"another group, set-group-id", 02750, uid_t(-1), 61234, true},
        {"another owner and group, set-user-id", 04755, 61235, 61236, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.rootOnly && !root)
            continue;  // the owner or group cannot be given away; the other rows hold
        ScratchDir scratch;
        const std::string path = scratch.path("r.html");
        ASSERT_TRUE(done(common::writeFileAtomically(path, "old")));
        ASSERT_EQ(::chown(path.c_str(), row.owner, row.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        const std::string fault = faultOf(common::writeFileAtomically(path, "new"));
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        if (root) {
            EXPECT_EQ(fault, "");
            EXPECT_EQ(readFile(path), "new");
            EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
        } else {
            EXPECT_EQ(fault, "it is read-only");
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(after.st_mode & 07777, row.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(entriesOf(scratch.dir()), std::vector<std::string>{"r.html"});
    }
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

// Reads stop at their bound and name the fault; what is not a regular file is
// refused at once (a FIFO nobody writes, an endless device), and a folder is a
// fault, not an empty file.
TEST(WholeFile, BoundedReads)
{
    ScratchDir scratch;
    const std::string big = scratch.path("big");
    ASSERT_TRUE(done(common::writeFileAtomically(big, std::string(1500, 'b'))));
    const auto over = common::readFileBounded(big, 1000);
    ASSERT_FALSE(over);
    EXPECT_TRUE(over.error().tooLarge);
    EXPECT_EQ(over.error().message, "larger than 1000 bytes");
    EXPECT_EQ(over.error().head, std::string(1000, 'b'));
    EXPECT_EQ(common::readFileBounded(big, 1500).value(), std::string(1500, 'b'));

    ASSERT_EQ(::mkfifo(scratch.path("fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {scratch.dir(), "Is a directory"},
        {scratch.path("fifo"), "it is a FIFO"},
        {"/dev/zero", "it is a device"},
        {"/dev/null", "it is a device"},
    };
    for (const auto& [path, reason] : refused) {
        SCOPED_TRACE(path);
        const auto read = common::readFileBounded(path, 1000);
        ASSERT_FALSE(read);
        EXPECT_FALSE(read.error().tooLarge);
        EXPECT_EQ(read.error().message, reason);
        EXPECT_FALSE(common::readWholeFile(path));
    }
}

}  // namespace
