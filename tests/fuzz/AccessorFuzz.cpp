// Fuzzes sequences of accessor operations on the SQLite hive against a small
// in-memory model of the same semantics: case-insensitive names that keep
// their first spelling, paths from the current key or (with a leading
// backslash) from the root, recursive deletes, handles that go stale when
// their key is deleted, read-only keys, and the four messages.

#include "registry/NameFold.h"
#include "registry/SqliteHive.h"
#include "registry/TRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string lower(const std::string& text) { return reg::foldName(text); }

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct Value {
    reg::Type type;
    std::string data;
};

struct Node {
    std::map<std::string, std::shared_ptr<Node>> children;  // by folded name
    std::map<std::string, Value> values;
    Node* parent = nullptr;
    bool alive = true;
};

// The accessor's semantics, written plainly.
class Model {
public:
    Model() : root_(std::make_shared<Node>()) {}

    struct Current {
        std::shared_ptr<Node> node;
        bool writable;
        // The root's own predefined handle, which the platform hands back
        // for an open of no path at it, whatever rights were asked for.
        bool predefined = false;
    };

    // The key a path names, from the current key or the root.
    std::shared_ptr<Node> find(const std::string& path) const
    {
        std::shared_ptr<Node> node = base(path);
        if (!node->alive)
            return nullptr;
        for (const std::string& name : names(path)) {
            const auto child = node->children.find(lower(name));
            if (child == node->children.end())
                return nullptr;
            node = child->second;
        }
        return node;
    }

    std::shared_ptr<Node> make(const std::string& path)
    {
        std::shared_ptr<Node> node = base(path);
        if (!node->alive)
            return nullptr;
        for (const std::string& name : names(path)) {
            auto& child = node->children[lower(name)];
            if (!child) {
                child = std::make_shared<Node>();
                child->parent = node.get();
            }
            node = child;
        }
        return node;
    }

    // Deletes a key's subkeys, deepest first, then the key unless it is the
    // root; true when the key itself went.
    bool remove(const std::shared_ptr<Node>& node)
    {
        for (auto& [name, child] : node->children)
            kill(*child);
        node->children.clear();
        if (node == root_)
            return false;
        for (auto it = node->parent->children.begin(); it != node->parent->children.end(); ++it) {
            if (it->second == node) {
                node->parent->children.erase(it);
                break;
            }
        }
        kill(*node);
        return true;
    }

    // Whether opening a path gives the root's predefined handle: an open of
    // no path at that handle does, where a key made there gives a new one.
    bool givesPredefined(const std::string& path, bool makes) const
    {
        if (makes || !names(path).empty())
            return false;
        return (!path.empty() && path[0] == '\\') || !current || current->predefined;
    }

    std::optional<Current> current;

private:
    static void kill(Node& node)
    {
        node.alive = false;
        for (auto& [name, child] : node.children)
            kill(*child);
    }

    std::shared_ptr<Node> base(const std::string& path) const
    {
        if (!path.empty() && path[0] == '\\')
            return root_;
        return current ? current->node : root_;
    }

    static std::vector<std::string> names(const std::string& path)
    {
        std::vector<std::string> parts;
        std::string part;
        for (std::size_t i = (!path.empty() && path[0] == '\\') ? 1 : 0; i < path.size(); ++i) {
            if (path[i] == '\\') {
                if (!part.empty())
                    parts.push_back(part);
                part.clear();
            } else {
                part += path[i];
            }
        }
        if (!part.empty())
            parts.push_back(part);
        return parts;
    }

    std::shared_ptr<Node> root_;
};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T>
    const T& pick(const std::vector<T>& items) { return items[byte() % items.size()]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Beside the program's own names, names that the registry tool's files
// must carry: brackets, quotes, a line break, bytes that are not UTF-8, the
// empty name (doubled, leading and trailing backslashes), the longest, and
// letters beyond ASCII whose case folds (É, é), in a name whose 200
// characters are 400 bytes.
const std::vector<std::string> kNames = {"a", "A", "b", "FormAutoSize", "formautosize", "Panels",
                                         "]", "[x]", "q\"uote", "line\nbreak", "k\xFE", "", std::string(255, 'n'),
                                         "\xC3\x89", "\xC3\xA9", repeated("\xC3\xA9", 200)};
const std::vector<std::string> kValues = {"Top", "top", "Left", "FontHeight", "", "\"", "line\nbreak", "\xFE"};

// Whether the store takes the path at all. What reaches it is the path
// after an absolute path's backslash, and it refuses one that begins with
// another backslash (an empty first name) or is longer than 260 characters.
bool reachable(const std::string& path)
{
    const std::string sub = (!path.empty() && path[0] == '\\') ? path.substr(1) : path;
    return reg::utf16Length(sub) <= 260 && (sub.empty() || sub[0] != '\\');
}

std::string path(Input& in)
{
    std::string text = (in.byte() % 4 == 0) ? "\\" : "";
    const int depth = in.byte() % 4;
    for (int i = 0; i < depth; ++i)
        text += (i ? "\\" : "") + in.pick(kNames);
    return text;
}

template <typename Action>
std::string outcome(Action action)
{
    try {
        return action();
    } catch (const ERegistryException& e) {
        return std::string("raised ") + e.what();
    }
}

void fail(const char* what, const std::string& hive, const std::string& model)
{
    std::fprintf(stderr, "%s: hive gave \"%s\", model \"%s\"\n", what, hive.c_str(), model.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reg::SqliteHive hive(reg::SqliteHive::kInMemory);
    TRegistry registry(hive);
    Model model;
    Input in(data, size);
    for (int step = 0; step < 64 && in.more(); ++step) {
        const std::uint8_t op = in.byte() % 10;
        const std::string where = path(in);
        const std::string name = in.pick(kValues);
        std::string got, expected;
        switch (op) {
        case 0: {
            got = registry.KeyExists(where) ? "yes" : "no";
            expected = reachable(where) && model.find(where) ? "yes" : "no";
            break;
        }
        case 1: {
            got = outcome([&] { return std::string(registry.CreateKey(where) ? "made" : "not"); });
            expected = reachable(where) && model.make(where) ? "made" : "raised Failed to create key " + where;
            break;
        }
        case 2:
        case 3:
        case 4: {
            // 2 opens, 3 opens or makes, 4 opens read-only.
            const bool canCreate = op == 3;
            const bool readOnly = op == 4;
            got = (readOnly ? registry.OpenKeyReadOnly(where) : registry.OpenKey(where, canCreate)) ? "opened" : "not";
            auto node = !reachable(where)              ? nullptr
                        : canCreate && !where.empty() ? model.make(where)
                                                      : model.find(where);
            if (node) {
                const bool predefined = model.givesPredefined(where, canCreate && !where.empty());
                model.current = Model::Current{node, !readOnly || predefined, predefined};
            }
            expected = node ? "opened" : "not";
            break;
        }
        case 5: {
            got = registry.DeleteKey(where) ? "deleted" : "not";
            auto node = reachable(where) ? model.find(where) : nullptr;
            expected = node && model.remove(node) ? "deleted" : "not";
            break;
        }
        case 6: {
            const auto value = static_cast<std::int32_t>(in.byte() * 0x01010101u);
            got = outcome([&] {
                registry.WriteInteger(name, value);
                return std::string("written");
            });
            const auto& current = model.current;
            if (current && current->node->alive && current->writable) {
                std::string bytes(4, '\0');
                std::memcpy(bytes.data(), &value, 4);
                auto [it, added] = current->node->values.try_emplace(lower(name), Value{reg::Type::DWord, bytes});
                if (!added)
                    it->second = Value{reg::Type::DWord, bytes};
                expected = "written";
            } else {
                expected = "raised Failed to set data for '" + name + "'";
            }
            break;
        }
        case 7: {
            got = outcome([&] { return std::to_string(registry.ReadInteger(name)); });
            const auto& current = model.current;
            const Value* value = nullptr;
            if (current && current->node->alive) {
                const auto found = current->node->values.find(lower(name));
                if (found != current->node->values.end())
                    value = &found->second;
            }
            if (!value || value->data.size() > 4) {
                expected = "raised Failed to get data for '" + name + "'";
            } else if (value->type != reg::Type::DWord) {
                expected = "raised Invalid data type for '" + name + "'";
            } else {
                std::uint32_t bits = 0;
                std::memcpy(&bits, value->data.data(), value->data.size());
                expected = std::to_string(static_cast<std::int32_t>(bits));
            }
            break;
        }
        case 8: {
            // Closing, with a key open or none, and whether the key is still
            // there or was deleted beneath the handle.
            registry.CloseKey();
            model.current.reset();
            got = expected = "closed";
            break;
        }
        default: {
            // A raw value of another kind or size, as another program might leave.
            const reg::Type type =
                in.pick(std::vector<reg::Type>{reg::Type::DWord, reg::Type::String, reg::Type::Binary});
            const std::string bytes(in.byte() % 9, static_cast<char>(in.byte()));
            if (registry.CurrentKey() == reg::Key::Null) {
                got = expected = "no key open";
                break;
            }
            const reg::Result result = hive.setValue(registry.CurrentKey(), name, type, bytes.data(),
                                                     static_cast<std::uint32_t>(bytes.size()));
            got = std::to_string(static_cast<int>(result));
            const auto& current = *model.current;
            if (!current.writable) {
                expected = std::to_string(static_cast<int>(reg::Result::AccessDenied));
            } else if (!current.node->alive) {
                expected = std::to_string(static_cast<int>(reg::Result::KeyDeleted));
            } else {
                current.node->values[lower(name)] = Value{type, bytes};
                expected = "0";
            }
            break;
        }
        }
        if (got != expected)
            fail(("operation " + std::to_string(op) + " on '" + where + "' '" + name + "'").c_str(), got, expected);
        if ((registry.CurrentKey() == reg::Key::Null) != !model.current)
            fail("current key", registry.CurrentKey() == reg::Key::Null ? "none" : "one",
                 model.current ? "one" : "none");
    }
    return 0;
}
