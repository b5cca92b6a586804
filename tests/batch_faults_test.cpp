// Every fault of files and streams a batch run can meet, run against both tools from
// one table: a full disk, a file size limit, closed descriptors, a folder, a FIFO, a
// device, planted links, a read-only folder, the longest file name, an endless input
// under a memory limit. Each row gives the exit status, the message and what must
// be on disk afterwards; no row may leave a temporary file behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "other_user.h"

namespace {

struct Tool {
    const char* name;
    std::string path;
    std::string single;     // arguments of one quick case
    std::string fixed;      // NAME=TEXT fixed for a sweep
    std::string csvHeader;  // and its cases' column
    std::string csvCase;
    std::string caseFile;  // a case file of that tool
    std::string other;     // the option of the tool's other output, written to o.$OX
    std::string otherExt;
};

const std::vector<Tool>& tools()
{
    static const std::vector<Tool> t = {
        {"tolvane1-calc", TOLVANE1_CALC_PATH,
         "cooling Txttin=300 txtTw=20 txtu=10 txtw=3 txtL1=100 txtd1=0.2 txtb=0.005 txtb1=0.05 txtb2=0.03",
         "Txttin=300 txtTw=20 txtu=10 txtw=3 txtd1=0.2 txtb=0.005 txtb1=0.05 txtb2=0.03", "mode,txtL1", "equal,100",
         "# Tolvane1 case 1\ntxtL1=100\n", "--profile", "csv"},
        {"second-calc", SECOND_CALC_PATH, "1001=80 1002=50 1003=5000 1004=20 1005=40 1022=3000 1023=100 1026=5 1028=45",
         "1001=80 1002=50 1004=20 1005=40 1022=3000 1023=100 1026=5 1028=45", "1003", "5000",
         "# second case 1\n1001=80\n", "--record", "pdf"},
    };
    return t;
}

// A memory limit the sanitizers' shadow memory would not start under.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const char* const kMemoryLimit = "";
#else
const char* const kMemoryLimit = "ulimit -v 400000; ";
#endif

// Runs what follows as a user of the test's own when the test runs as root, in a
// folder he may write: a file root made is then another user's, and one chmod 444
// read-only to him as it would be to anybody but root.
std::string asUser()
{
    if (::geteuid() != 0)
        return "chmod 777 . && ";
    return "chmod 755 .. && chmod 777 . && " + asUnusedUserPrefix();
}

struct Fault {
    const char* name;
    std::string script;  // sh; $T the tool, $ARGS one case, $FIXED the sweep's fixed inputs
    int status;
    std::string message;  // on standard error
    std::string after;    // sh test that must hold in the folder afterwards ("" for none)
};

std::vector<Fault> faults()
{
    const std::string longName = std::string(250, 'r') + ".html";  // 255 bytes
    const bool root = ::geteuid() == 0;
    std::vector<Fault> list = {
        {"standard output on a full disk", "\"$T\" $ARGS >/dev/full", 2,
         "cannot write standard output: No space left on device", ""},
        {"standard output closed", "\"$T\" $ARGS >&-", 2, "cannot write standard output: Bad file descriptor", ""},
        // A reader that is gone: the tool ends by SIGPIPE, quietly, and its record's
        // temporary file goes with it.
        {"standard output a pipe nobody reads", "\"$T\" $ARGS --record r.html | true", 0, "", ""},
        {"sweep to a full disk", "\"$T\" --csv $FIXED <cases.csv >/dev/full", 2,
         "cannot write standard output: No space left on device", ""},
        {"sweep under a file size limit", "(ulimit -f 8; exec \"$T\" --csv $FIXED <cases.csv >out.csv)", 2,
         "cannot write standard output: File too large", ""},
        {"sweep appended to its own input", "\"$T\" --csv $FIXED <cases.csv >>cases.csv", 2,
         "standard output is the file standard input reads", "[ $(wc -l <cases.csv) -eq 201 ]"},
        {"standard input closed", "\"$T\" --csv $FIXED <&-", 2, "cannot read standard input: Bad file descriptor", ""},
        {"standard input a folder", "\"$T\" --csv $FIXED <.", 2, "cannot read standard input: Is a directory", ""},
        // Records of 900 KiB from a pipe, more than the memory limit holds at once: the
        // sweep keeps a bounded number of bytes in flight, not a number of records.
        {"huge records from a pipe under a memory limit",
         std::string("(") + kMemoryLimit +
             "awk -v h=\"$H\" -v c=\"$C\" 'BEGIN { print h; for (i = 0; i < 900; i++) pad = pad \" \";"
             " for (i = 0; i < 10; i++) pad = pad pad; for (i = 0; i < 240; i++) print c pad }'"
             " | exec \"$T\" --csv --jobs 4 $FIXED >/dev/null)",
         0, "", ""},
        {"endless standard input under a memory limit",
         std::string("(") + kMemoryLimit + "exec \"$T\" --csv $FIXED </dev/zero)", 2,
         "line 1: record longer than 1048576 bytes", ""},
        // At most four tasks of the user (root is not held to the limit, hence a user of
        // the test's own).
        {"more threads than the system gives",
         (root ? asUnusedUserPrefix() : std::string()) +
             "bash -c 'ulimit -u 4; exec \"$T\" --csv --jobs 1024 $FIXED' <cases.csv >out.csv",
         0, "", "[ $(wc -l <out.csv) -eq 201 ]"},
        {"case file a folder", "\"$T\" $ARGS --case .", 2, "cannot read .: Is a directory", ""},
        // A case file that is no regular file is refused at once: an endless device is
        // not read, a FIFO nobody writes is not waited for.
        {"endless case file under a memory limit",
         std::string("(") + kMemoryLimit + "exec \"$T\" $ARGS --case /dev/zero)", 2,
         "cannot read /dev/zero: it is a device", ""},
        {"case file an empty device", "\"$T\" $ARGS --case /dev/null", 2, "cannot read /dev/null: it is a device", ""},
        {"case file a FIFO nobody writes", "mkfifo f && \"$T\" $ARGS --case f", 2, "cannot read f: it is a FIFO",
         "[ -p f ]"},
        {"record onto a folder", "mkdir r.html && \"$T\" $ARGS --record r.html", 2,
         "cannot write r.html: it is a folder", "[ -d r.html ]"},
        {"record onto a FIFO", "mkfifo r.html && \"$T\" $ARGS --record r.html", 2, "cannot write r.html: it is a FIFO",
         "[ -p r.html ]"},
        {"record onto a planted link", "echo victim >v && ln -s v r.html && \"$T\" $ARGS --record r.html", 2,
         "cannot write r.html: it is a symbolic link", "[ -L r.html ] && [ \"$(cat v)\" = victim ]"},
        {"links planted at the names of other writers",
         "echo victim >v && ln -s v r.html.part && ln -s v .r.html.tmp && \"$T\" $ARGS --record r.html", 0, "",
         "[ \"$(cat v)\" = victim ] && [ -f r.html ] && [ ! -L r.html ] && tail -c 8 r.html | grep -q '</html>'"},
        {"record under a file size limit", "echo old >r.html && (ulimit -f 8; exec \"$T\" $ARGS --record r.html)", 2,
         "cannot write r.html: File too large", "[ \"$(cat r.html)\" = old ]"},
        {"record in a read-only folder", "mkdir ro && chmod 555 ro && \"$T\" $ARGS --record ro/r.html", root ? 0 : 2,
         root ? "" : "cannot write ro/r.html: Permission denied",
         root ? "tail -c 8 ro/r.html | grep -q '</html>'" : "[ ! -e ro/r.html ]"},
        // A file the user may not write, in a folder he may: left as it was, owner and
        // all, for each output the tools write.
        {"record onto a read-only file",
         "echo old >r.html && chmod 444 r.html && " + asUser() + "\"$T\" $ARGS --record r.html", 2,
         "cannot write r.html: it is read-only",
         "[ \"$(cat r.html)\" = old ] && [ $(stat -c %a:%u r.html) = 444:$(id -u) ]"},
        {"other output onto a read-only file",
         "echo old >o.$OX && chmod 444 o.$OX && " + asUser() + "\"$T\" $ARGS $O o.$OX", 2,
         "cannot write o.$OX: it is read-only", "[ \"$(cat o.$OX)\" = old ] && [ $(stat -c %a o.$OX) = 444 ]"},
        {"record with a 255-byte name", "\"$T\" $ARGS --record " + longName, 0, "",
         "tail -c 8 " + longName + " | grep -q '</html>'"},
        {"record lost with standard output", "\"$T\" $ARGS --record r.html >&-", 2,
         "cannot write standard output: Bad file descriptor", "[ ! -e r.html ]"},
        {"record over its own case file", "cp c.case c.html && \"$T\" $ARGS --case c.html --record ./c.html", 2,
         "--case and --record name the same file \"./c.html\"", "cmp -s c.html c.kept"},
    };
    // Memory that runs out inside the PDF writer, which passes no exception on: the
    // tool still ends with its message and leaves no file (not under the sanitizers,
    // whose shadow memory needs more than the limit).
    if (*kMemoryLimit)
        list.push_back({"PDF record under a memory limit", "(ulimit -v 110000; exec \"$T\" $ARGS --record r.pdf)", 2,
                        "out of memory", "[ ! -e r.pdf ]"});
    // A file of another user that this user may write (mode 666): not taken over.
    // Only root can make the other user's file.
    if (root)
        list.push_back({"record onto a writable file of another user",
                        "echo old >r.html && chmod 666 r.html && " + asUser() + "\"$T\" $ARGS --record r.html", 2,
                        "cannot write r.html: it belongs to another user",
                        "[ \"$(cat r.html)\" = old ] && [ $(stat -c %a:%u r.html) = 666:0 ]"});
    // A device node can be made by root only (the record's name must end in .html).
    if (root)
        list.push_back({"record onto a device", "mknod r.html c 1 3 && \"$T\" $ARGS --record r.html", 2,
                        "cannot write r.html: it is a device", "[ -c r.html ]"});
    return list;
}

// The exit status of `script` run by sh in `dir`, standard error in `errPath`.
int runShell(const std::string& dir, const std::string& script, const Tool& tool, const std::string& errPath)
{
    // The script goes through a file, so that no quoting of it is needed.
    const std::string scriptPath = errPath + ".sh";
    std::ofstream(scriptPath) << "T='" << tool.path << "'\nARGS='" << tool.single << "'\nFIXED='" << tool.fixed
                              << "'\nH='" << tool.csvHeader << "'\nC='" << tool.csvCase << "'\nO='" << tool.other
                              << "'\nOX='" << tool.otherExt << "'\nexport T ARGS FIXED H C O OX\ncd '" << dir
                              << "' || exit 99\n"
                              << script << "\n";
    const int status = std::system(("sh '" + scriptPath + "' >'" + errPath + ".out' 2>'" + errPath + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `text` with each $OX read as the extension of the tool's other output.
std::string withOtherExt(std::string text, const Tool& tool)
{
    for (auto at = text.find("$OX"); at != std::string::npos; at = text.find("$OX", at))
        text.replace(at, 3, tool.otherExt);
    return text;
}

TEST(BatchFaults, EachFaultGivesItsMessageAndStatusAndLosesNothing)
{
    for (const Tool& tool : tools()) {
        for (const Fault& f : faults()) {
            SCOPED_TRACE(std::string(tool.name) + ": " + f.name);
            ScratchDir outside;
            const std::string dir = outside.path("work");
            ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
            {
                std::ofstream cases(dir + "/cases.csv");
                cases << tool.csvHeader << "\n";
                for (int i = 0; i < 200; ++i)
                    cases << tool.csvCase << "\n";
                std::ofstream(dir + "/c.case") << tool.caseFile;
                std::ofstream(dir + "/c.kept") << tool.caseFile;
            }
            const std::string errPath = outside.path("stderr");
            const int status = runShell(dir, f.script, tool, errPath);
            const std::string err = readFile(errPath);
            EXPECT_EQ(status, f.status) << err;
            if (f.message.empty())
                EXPECT_EQ(err, "");
            else {
                EXPECT_EQ(err.find(std::string(tool.name) + ": " + withOtherExt(f.message, tool)), 0u) << err;
            }
            if (!f.after.empty()) {
                const std::string after = withOtherExt(f.after, tool);
                EXPECT_EQ(std::system(("cd '" + dir + "' && " + after).c_str()), 0) << after;
            }
            // No temporary file left, in the folder or in a folder made there.
            EXPECT_EQ(std::system(("cd '" + dir + "' && [ -z \"$(find . -name '.t*' -print)\" ]").c_str()), 0);
        }
    }
}

}  // namespace
