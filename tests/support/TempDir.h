#pragma once

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR into `home`, so that a
// test run is a user of its own: the registry and every other per-user file
// land there and go with it.
void useAsHome(const TempDir& home);

// The whole content of a file, empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::string& path);
