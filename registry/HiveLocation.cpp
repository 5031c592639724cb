/*
 * Finds the hive's file from the environment: an absolute XDG_STATE_HOME, or else the home
 * folder's .local/state, with trailing slashes trimmed and the program's folder and file name
 * added.
 */
#include "registry/HiveLocation.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace reg {

namespace {

// HOME is tried first and then the password entry for the real user id; only an absolute path
// counts, so an empty result means neither gave one.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return {};
}

}  // namespace

std::string defaultHivePath()
{
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
        state = xdg;
    } else {
        const std::string home = homeFolder();
        if (home.empty())
            return {};
        state = home + "/.local/state";
    }
    // The size check keeps a lone root "/". For example "/s/state//" becomes "/s/state", which
    // gives "/s/state/formautosize/registry.db".
    while (state.size() > 1 && state.back() == '/')
        state.pop_back();
    return state + "/formautosize/registry.db";
}

}  // namespace reg
