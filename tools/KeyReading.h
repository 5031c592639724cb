#pragma once

// How the registry tool reads a store: what one key holds and the tree
// beneath it, in the store's order. Every command reads through these, so
// that a name the store took is read back whole wherever it lies.

#include "tools/RegFile.h"
#include "registry/RegistryService.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace regtool {

// An open key, closed when it goes; Key::Null holds none.
class OpenKey {
public:
    OpenKey(reg::Service& service, reg::Key key) : service_(service), key_(key) {}
    ~OpenKey()
    {
        if (key_ != reg::Key::Null)
            service_.closeKey(key_);
    }
    OpenKey(OpenKey&& other) noexcept : service_(other.service_), key_(std::exchange(other.key_, reg::Key::Null)) {}
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    OpenKey& operator=(OpenKey&&) = delete;
    reg::Key key() const { return key_; }

private:
    reg::Service& service_;
    reg::Key key_;
};

// What the store refused, a read or a change, and what it was.
class EditError : public std::runtime_error {
public:
    EditError(reg::Result result, const std::string& what) : std::runtime_error(what), result_(result) {}
    reg::Result Result() const { return result_; }

private:
    reg::Result result_;
};

// What an open key holds: its subkeys' and values' names and its values, in
// the store's order, and one value (none when it is missing). They raise
// EditError.
std::vector<std::string> subkeyNames(reg::Service& service, reg::Key key);
std::vector<std::string> valueNames(reg::Service& service, reg::Key key);
std::vector<RegValue> keyValues(reg::Service& service, reg::Key key);
std::optional<RegValue> readValue(reg::Service& service, reg::Key key, const std::string& name);

// A key a walk has reached: its name beneath its parent (empty for the top),
// how many levels below the top it lies, and its subkeys' names.
struct WalkedKey {
    reg::Key key;
    const std::string& name;
    std::size_t depth;
    const std::vector<std::string>& subkeys;
};

// Calls visit for `top` and every key beneath it, each before its subkeys
// and they in the store's order. The walk keeps its own stack, one open key
// per level, so that however deep a tree goes, no level of it takes a level
// of the call stack. A subkey more than maxDepth levels below the top is not
// opened: tooDeep, when there is one, is called instead and may raise, and
// the walk goes no deeper there. A subkey's name that
// cannot be opened as one key would lead the walk astray, or back to its
// parent: the store is taken to be damaged. Raises EditError.
// leave, when there is one, is called for each key beneath `top` once the
// walk is done with it and everything beneath it and has closed it, with its
// parent's handle and its name there, so that it may delete the key.
void walkTree(reg::Service& service, reg::Key top, std::size_t maxDepth,
              const std::function<void(const WalkedKey&)>& visit, const std::function<void()>& tooDeep,
              const std::function<void(reg::Key parent, const std::string& name)>& leave = {});

}  // namespace regtool
