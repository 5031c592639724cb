// How export writes its file: every file system call it makes, in order,
// each made to fail in turn, the folder swapped for another between any two
// of them, and a folder the user may not make a file in.

#include "tests/support/HiveForTest.h"
#include "tools/RegTool.h"
#include "tools/WholeFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnprivilegedSpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using regtool::FileTarget;
using regtool::FileWriteError;

namespace {

// The system's calls, each written down as it is made, as "fsync(temp)": a
// descriptor or a name is shown by what it is (the folder, the target, the
// new file beside it), and one the recorder did not open shows as "?". The
// call the test picks fails with its errno instead of being made; a close
// that fails still frees its descriptor, as on Linux. Writes take at most
// `chunk` bytes, as a signal may cut them short.
class RecordingFileSystem final : public regtool::FileSystem {
public:
    explicit RecordingFileSystem(std::string target) : target_(std::move(target)) {}

    void failAt(std::string call, int error, int occurrence = 1)
    {
        failing_ = std::move(call);
        error_ = error;
        occurrence_ = occurrence;
    }
    bool failed() const { return failed_; }
    const std::vector<std::string>& calls() const { return calls_; }
    std::size_t stillOpen() const { return open_.size(); }

    // Runs before each call is made, given the call.
    std::function<void(const std::string&)> before;
    std::size_t chunk = 1000;

    int open(const char* path, int flags, mode_t mode) override
    {
        const bool folder = (flags & O_DIRECTORY) != 0;
        if (refuse(folder ? "open(folder)" : "open(file)"))
            return -1;
        return opened(real_.open(path, flags, mode), folder ? "folder" : "file");
    }
    int openat(int folder, const char* name, int flags, mode_t mode) override
    {
        if (refuse("openat(" + of(folder) + ", " + named(name) + ")"))
            return -1;
        return opened(real_.openat(folder, name, flags, mode), named(name));
    }
    int fstatat(int folder, const char* name, struct stat* st, int flags) override
    {
        return refuse("fstatat(" + of(folder) + ", " + named(name) + ")") ? -1 : real_.fstatat(folder, name, st, flags);
    }
    ssize_t write(int fd, const void* bytes, size_t size) override
    {
        return refuse("write(" + of(fd) + ")") ? -1 : real_.write(fd, bytes, std::min(size, chunk));
    }
    int fchown(int fd, uid_t owner, gid_t group) override
    {
        return refuse("fchown(" + of(fd) + ")") ? -1 : real_.fchown(fd, owner, group);
    }
    int fchmod(int fd, mode_t mode) override { return refuse("fchmod(" + of(fd) + ")") ? -1 : real_.fchmod(fd, mode); }
    int fsync(int fd) override { return refuse("fsync(" + of(fd) + ")") ? -1 : real_.fsync(fd); }
    int close(int fd) override
    {
        const bool refused = refuse("close(" + of(fd) + ")");
        const int error = errno;
        open_.erase(fd);
        const int closed = real_.close(fd);
        errno = refused ? error : errno;
        return refused ? -1 : closed;
    }
    int renameat(int fromFolder, const char* from, int toFolder, const char* to) override
    {
        const std::string call =
            "renameat(" + of(fromFolder) + ", " + named(from) + ", " + of(toFolder) + ", " + named(to) + ")";
        return refuse(call) ? -1 : real_.renameat(fromFolder, from, toFolder, to);
    }
    int unlinkat(int folder, const char* name, int flags) override
    {
        return refuse("unlinkat(" + of(folder) + ", " + named(name) + ")") ? -1 : real_.unlinkat(folder, name, flags);
    }

private:
    bool refuse(const std::string& call)
    {
        if (before)
            before(call);
        calls_.push_back(call);
        if (call != failing_ || ++seen_ != occurrence_)
            return false;
        failed_ = true;
        errno = error_;
        return true;
    }
    int opened(int fd, const std::string& what)
    {
        if (fd >= 0)
            open_[fd] = what;
        return fd;
    }
    std::string of(int fd) const
    {
        const auto it = open_.find(fd);
        return it == open_.end() ? "?" : it->second;
    }
    std::string named(const std::string& name) const
    {
        if (name == target_)
            return "target";
        return name.rfind("." + target_ + ".", 0) == 0 ? "temp" : name;
    }

    regtool::FileSystem& real_ = regtool::posixFileSystem();
    std::string target_;
    std::string failing_;
    int error_ = 0;
    int occurrence_ = 1;
    int seen_ = 0;
    bool failed_ = false;
    std::vector<std::string> calls_;
    std::map<int, std::string> open_;
};

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const std::string kOld = "the old export\n";
// Three writes of the recorder's chunk.
const std::string kNew = std::string(2500, 'n');

// A folder with the old export in it, of a mode a new file does not get.
class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(path(), kOld);
        ASSERT_EQ(::chmod(path().c_str(), 0604), 0);
    }

    std::string path() const { return dir_.file("t.reg"); }
    FileTarget existing() const { return {path(), FileTarget::Kind::Regular}; }

    // That the old file is byte for byte and mode for mode as it was, with
    // nothing beside it.
    void expectLeftAsItWas(const std::string& what)
    {
        EXPECT_EQ(readFile(path()), kOld) << what;
        EXPECT_EQ(modeOf(path()), 0604u) << what;
        EXPECT_EQ(folderNames(dir_.path()), std::vector<std::string>{"t.reg"}) << what;
    }

    TempDir dir_;
};

// The new file's content is on the disk before the rename gives it the old
// one's name, so that a crash cannot leave an empty file there, and the
// folder is flushed after the rename, so that the export, once it says it
// is done, outlasts a crash. Every call on the folder goes through the one
// descriptor opened first, and every descriptor is closed.
TEST_F(WholeFileTest, TheFileIsFlushedBeforeTheRenameAndTheFolderAfterIt)
{
    for (const bool replacing : {true, false}) {
        const std::string what = replacing ? "over the old file" : "as a new file";
        if (!replacing) {
            ASSERT_EQ(::unlink(path().c_str()), 0);
        }
        RecordingFileSystem fs("t.reg");
        regtool::writeWholeFile({path(), replacing ? FileTarget::Kind::Regular : FileTarget::Kind::Missing}, kNew, fs);
        EXPECT_EQ(readFile(path()), kNew) << what;
        EXPECT_EQ(folderNames(dir_.path()), std::vector<std::string>{"t.reg"}) << what;
        EXPECT_EQ(fs.stillOpen(), 0u) << what;

        const std::vector<std::string>& calls = fs.calls();
        const auto at = [&](const std::string& call) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 1) << what << ": " << call;
            return std::find(calls.begin(), calls.end(), call) - calls.begin();
        };
        const auto lastWrite = std::find(calls.rbegin(), calls.rend(), "write(temp)").base() - calls.begin() - 1;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "write(temp)"), 3) << what;
        EXPECT_LT(lastWrite, at("fsync(temp)")) << what;
        EXPECT_LT(at("fsync(temp)"), at("close(temp)")) << what;
        EXPECT_LT(at("close(temp)"), at("renameat(folder, temp, folder, target)")) << what;
        EXPECT_LT(at("renameat(folder, temp, folder, target)"), at("fsync(folder)")) << what;
        EXPECT_EQ(at("open(folder)"), 0) << what;
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.find('?') != std::string::npos; }),
                  0)
            << what;
    }
}

// Whichever call fails, the old file is as it was and no part of the new
// one is left beside it, and the reason is the call's own. A folder that
// lets no new file be made in it is said to be the reason.
TEST_F(WholeFileTest, AFailedCallLeavesTheOldFileAndNoNewOne)
{
    struct Case {
        std::string call;
        int occurrence;
        int error;
        std::string reason;  // empty: the error's own text
    };
    const std::string refusedFolder = "the folder \"" + dir_.path() +
                                      "\" does not let a new file be made in it, which replacing the file safely "
                                      "needs; export to a file in a folder you may write to";
    const Case cases[] = {
        {"open(folder)", 1, ENOENT, ""},
        {"fstatat(folder, target)", 1, EIO, ""},
        {"openat(folder, temp)", 1, ENOSPC, ""},
        {"openat(folder, temp)", 1, EACCES, refusedFolder},
        {"fchmod(temp)", 1, EPERM, ""},
        {"write(temp)", 1, EFBIG, ""},
        // Part of the new file is on the disk by then.
        {"write(temp)", 3, ENOSPC, ""},
        {"fsync(temp)", 1, EIO, ""},
        {"close(temp)", 1, EIO, ""},
        {"renameat(folder, temp, folder, target)", 1, EBUSY, ""},
    };
    for (const Case& c : cases) {
        const std::string what =
            c.call + " #" + std::to_string(c.occurrence) + " failing with " + std::strerror(c.error);
        RecordingFileSystem fs("t.reg");
        fs.failAt(c.call, c.error, c.occurrence);
        try {
            regtool::writeWholeFile(existing(), kNew, fs);
            ADD_FAILURE() << what << ": the write succeeded";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.what(), c.reason.empty() ? std::string(std::strerror(c.error)) : c.reason) << what;
            EXPECT_FALSE(error.replaced()) << what;
        }
        EXPECT_TRUE(fs.failed()) << what << ": no such call was made";
        EXPECT_EQ(fs.stillOpen(), 0u) << what;
        expectLeftAsItWas(what);
    }
}

// Once the rename is made the old file is gone: a folder that cannot be
// flushed then is an error that says the new content is in place, except
// where the file system cannot flush a folder at all.
TEST_F(WholeFileTest, AFolderThatCannotBeFlushedAfterTheRenameKeepsTheNewFile)
{
    for (const int error : {EIO, EINVAL}) {
        RecordingFileSystem fs("t.reg");
        fs.failAt("fsync(folder)", error);
        bool replaced = false;
        try {
            regtool::writeWholeFile(existing(), kNew, fs);
        } catch (const FileWriteError& failure) {
            EXPECT_STREQ(failure.what(), std::strerror(error));
            replaced = failure.replaced();
        }
        EXPECT_TRUE(fs.failed()) << std::strerror(error);
        EXPECT_EQ(replaced, error == EIO) << std::strerror(error);
        EXPECT_EQ(readFile(path()), kNew) << std::strerror(error);
        EXPECT_EQ(modeOf(path()), 0604u) << std::strerror(error);
        EXPECT_EQ(folderNames(dir_.path()), std::vector<std::string>{"t.reg"}) << std::strerror(error);
        EXPECT_EQ(fs.stillOpen(), 0u) << std::strerror(error);
        writeFile(path(), kOld);
    }
}

// Another process renames the target's folder away, and may put a link to
// another folder in its place, between any two of the writer's calls. The
// export lands whole in the one folder it opened, the link's if it was there
// first, and leaves no new file in either.
TEST(WholeFileSwapTest, AFolderSwappedBetweenTwoCallsGetsTheFileWholeOrNotAtAll)
{
    std::vector<std::string> steps;
    {
        TempDir dry;
        writeFile(dry.file("t.reg"), kOld);
        RecordingFileSystem fs("t.reg");
        regtool::writeWholeFile({dry.file("t.reg"), FileTarget::Kind::Regular}, kNew, fs);
        for (const std::string& call : fs.calls()) {
            if (std::find(steps.begin(), steps.end(), call) == steps.end())
                steps.push_back(call);
        }
    }
    const std::string theirs = "the other folder's own\n";
    for (const bool linked : {false, true}) {
        for (const std::string& step : steps) {
            const std::string what = step + (linked ? ", the folder replaced by a link" : ", the folder gone");
            TempDir root;
            const std::string out = root.file("out");
            const std::string moved = root.file("moved");
            const std::string other = root.file("other");
            ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
            writeFile(out + "/t.reg", kOld);
            writeFile(other + "/t.reg", theirs);
            RecordingFileSystem fs("t.reg");
            bool swapped = false;
            fs.before = [&](const std::string& call) {
                if (swapped || call != step)
                    return;
                swapped = true;
                ASSERT_EQ(::rename(out.c_str(), moved.c_str()), 0);
                if (linked) {
                    ASSERT_EQ(::symlink("other", out.c_str()), 0);
                }
            };
            std::string failure;
            try {
                regtool::writeWholeFile({out + "/t.reg", FileTarget::Kind::Regular}, kNew, fs);
            } catch (const FileWriteError& error) {
                failure = error.what();
            }
            ASSERT_TRUE(swapped) << what;
            const bool beforeTheFolder = step == "open(folder)";
            EXPECT_EQ(failure, beforeTheFolder && !linked ? std::strerror(ENOENT) : "") << what;
            EXPECT_EQ(readFile(moved + "/t.reg"), beforeTheFolder ? kOld : kNew) << what;
            EXPECT_EQ(readFile(other + "/t.reg"), beforeTheFolder && linked ? kNew : theirs) << what;
            EXPECT_EQ(folderNames(moved), std::vector<std::string>{"t.reg"}) << what;
            EXPECT_EQ(folderNames(other), std::vector<std::string>{"t.reg"}) << what;
            EXPECT_EQ(fs.stillOpen(), 0u) << what;
        }
    }
}

// A name the new file would take that is already there, a stale file or a
// link another user put there to have the export written through it, is
// left alone and the next name taken.
TEST_F(WholeFileTest, ANameTakenBesideTheTargetIsLeftAlone)
{
    const std::string taken = ".t.reg." + std::to_string(::getpid()) + "-0.tmp";
    const std::string victim = dir_.file("victim");
    for (const bool link : {false, true}) {
        writeFile(path(), kOld);
        writeFile(victim, "not ours\n");
        if (link) {
            ASSERT_EQ(::symlink("victim", dir_.file(taken).c_str()), 0);
        } else {
            writeFile(dir_.file(taken), "not ours\n");
        }
        regtool::writeWholeFile(existing(), kNew);
        EXPECT_EQ(readFile(path()), kNew) << link;
        EXPECT_EQ(readFile(dir_.file(taken)), "not ours\n") << link;
        EXPECT_EQ(readFile(victim), "not ours\n") << link;
        EXPECT_EQ(std::filesystem::is_symlink(dir_.file(taken)), link);
        EXPECT_EQ(folderNames(dir_.path()), (std::vector<std::string>{taken, "t.reg", "victim"})) << link;
        ASSERT_EQ(::unlink(dir_.file(taken).c_str()), 0);
    }
}

// A file anyone may write, in a folder the user may not make a file in: the
// file could be written in place, but not whole or not at all, and the
// export is refused with the folder as the reason. Run as nobody, for the
// folder's mode binds root nowhere.
TEST(WholeFileFolderTest, AFolderTheUserMayNotWriteIsSaidToBeTheReason)
{
    HiveForTest hive;
    reg::Key key = reg::Key::Null;
    ASSERT_EQ(hive.service().createKey(reg::Key::CurrentUser, "FasTool", reg::kAllAccess, &key, nullptr),
              reg::Result::Success);
    hive.service().closeKey(key);
    TempDir home;
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    const std::string folder = home.file("shared");
    const std::string file = folder + "/t.reg";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    writeFile(file, kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const UnprivilegedSpan nobody;
    if (::geteuid() == 0)
        GTEST_SKIP() << "root cannot become another user here";
    const int inPlace = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(inPlace, 0) << "the file itself should be writable";
    ::close(inPlace);

    std::istringstream in;
    std::ostringstream out, err;
    const int status =
        regtool::RunRegTool({"export", "HKCU\\FasTool", file, "/y"}, hive.service(), {in, out, err, false});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "ERROR: Cannot write \"" + file + "\": the folder \"" + folder +
                             "\" does not let a new file be made in it, which replacing the file safely needs; "
                             "export to a file in a folder you may write to. The file was left as it was.\n");
    EXPECT_EQ(readFile(file), kOld);
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"t.reg"});
}

}  // namespace
