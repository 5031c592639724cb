#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Another program run by a test, with its standard input and output on pipes.
// The program is killed and reaped if the object goes before it has ended.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // One line of its output without the newline; empty at its end.
    std::string readLine();
    // All of its remaining output.
    std::string readAll();
    void writeLine(const std::string& line);
    void kill(int signal);
    // Waits for it to end: its exit status, or 128 + the signal that ended it.
    int wait();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
    bool reaped_ = false;
    int status_ = 0;
};
