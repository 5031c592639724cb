/*
 * Starts a program whose standard input and output are pipes, so a test can write lines to it,
 * read its output, signal it and collect its exit status. Output is read through buffered_, which
 * readLine and readAll both drain. wait reaps the child once and caches its status; the destructor
 * kills and reaps a child that was never waited for.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <utility>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps every pipe end out of the child except the copies that dup2 places on 0
    // and 1.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // args[0] is taken as a path; posix_spawn does not search PATH.
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // With the child's ends closed above, reads on out_ reach end of file once the child exits.
    in_ = toChild[1];
    out_ = fromChild[0];
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess()
{
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    ::close(in_);
    ::close(out_);
}

std::string ChildProcess::readLine()
{
    for (;;) {
        // Returns the line without its newline. At end of file, the unterminated rest is returned,
        // and "" once drained.
        if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        char chunk[512];
        const ssize_t got = ::read(out_, chunk, sizeof chunk);
        if (got <= 0)
            return std::exchange(buffered_, {});
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string ChildProcess::readAll()
{
    char chunk[512];
    ssize_t got;
    while ((got = ::read(out_, chunk, sizeof chunk)) > 0)
        buffered_.append(chunk, static_cast<std::size_t>(got));
    return std::exchange(buffered_, {});
}

void ChildProcess::writeLine(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(in_, text.data(), text.size());
}

void ChildProcess::kill(int signal) { ::kill(pid_, signal); }

int ChildProcess::wait()
{
    if (!reaped_) {
        int status = 0;
        // Retried while a signal interrupts the wait.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        // A killed child reports 128 plus the signal, so SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
}
