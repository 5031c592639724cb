/*
 * Makes and removes the temporary folder, reads and writes whole files, and lists folders;
 * useAsHome points the per-user locations into such a folder.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in the buffer itself and creates the folder, so on success the
    // buffer is the path; on failure the constructor throws.
    std::string pattern = (std::filesystem::temp_directory_path() / "fas-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Every filesystem error lands in this one ignored code, so teardown never throws from the
    // destructor.
    std::error_code ignored;
    // Tests may leave folders without permissions; give them back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }
    // Runs after the permission pass, since a folder without permissions would otherwise stop the
    // removal.
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, so a missing file reads as "".
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void useAsHome(const TempDir& home)
{
    // Only the runtime folder is made here, with mode 0700, and mkdir's result is not checked; the
    // state folder is left for its users to create.
    const std::string runtime = home.file("run");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

std::vector<std::string> folderNames(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted to compare equal across
    // runs; the iterator throws if the folder cannot be opened.
    std::sort(names.begin(), names.end());
    return names;
}
