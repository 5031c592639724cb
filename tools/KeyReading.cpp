/*
 * Reads keys through the service: names come from one loop over an enumeration index, a value from
 * two queries, and walkTree goes depth first with a vector of frames instead of recursion. Each
 * frame owns its key through OpenKey, so popping a frame or raising closes every key the walk
 * opened, but not `top`. Subkey names are checked before the walk opens any of them.
 */
#include "tools/KeyReading.h"

#include "tools/TextCodec.h"

#include <cstdint>

namespace regtool {

namespace {

using reg::Key;
using reg::Result;

EditError failed(const std::string& what, Result result)
{
    return EditError(result, what + ": " + reg::describe(result));
}

// Lists names with enumerate(index, buffer, &length), which is enumKey's or
// enumValue's. The limits count characters, UTF-16 code units, on each of
// which a name in UTF-8 may spend three bytes: the buffer holds `limit` of
// those and the NUL. A longer name is no name the store can give back:
// a value's is refused by every call that takes it, a key's is damage.
template <typename Enumerate>
std::vector<std::string> listNames(std::size_t limit, const char* what, Enumerate enumerate)
{
    std::vector<std::string> names;
    std::vector<char> buffer(limit * reg::kMaxNarrowBytesPerCharacter + 1);
    for (std::uint32_t index = 0;; ++index) {
        // Reset each time, since enumerate replaces it with the length of the name it wrote.
        auto length = static_cast<std::uint32_t>(buffer.size());
        const Result result = enumerate(index, buffer.data(), &length);
        if (result == Result::NoMoreItems)
            return names;
        if (result != Result::Success)
            throw failed(what, result);
        // Only length bytes are taken, so the terminating NUL stays out of the name.
        names.emplace_back(buffer.data(), length);
    }
}

// A key's subkeys, each of which a walk can open as one key.
std::vector<std::string> walkableSubkeys(reg::Service& service, Key key)
{
    std::vector<std::string> names = subkeyNames(service, key);
    for (const std::string& name : names) {
        if (!reg::isWalkableKeyName(name))
            throw EditError(Result::BadDatabase,
                            "a key's name \"" + forMessage(name) +
                                "\" cannot be opened as one key: " + reg::describe(Result::BadDatabase));
    }
    return names;
}

}  // namespace

std::vector<std::string> subkeyNames(reg::Service& service, Key key)
{
    return listNames(reg::kMaxKeyNameLength, "the subkeys could not be listed",
                     [&](std::uint32_t index, char* name, std::uint32_t* length) {
                         return service.enumKey(key, index, name, length);
                     });
}

std::vector<std::string> valueNames(reg::Service& service, Key key)
{
    return listNames(reg::kMaxValueNameLength, "the values could not be listed",
                     [&](std::uint32_t index, char* name, std::uint32_t* length) {
                         return service.enumValue(key, index, name, length, nullptr, nullptr, nullptr);
                     });
}

std::optional<RegValue> readValue(reg::Service& service, Key key, const std::string& name)
{
    std::uint32_t size = 0;
    reg::Type type = reg::Type::None;
    // This query has no buffer and learns only the type and size; any failure but FileNotFound
    // skips the second query and raises.
    Result result = service.queryValue(key, name, &type, nullptr, &size);
    if (result == Result::FileNotFound)
        return std::nullopt;
    std::string data(size, '\0');
    if (result == Result::Success)
        result = service.queryValue(key, name, &type, data.data(), &size);
    if (result != Result::Success)
        throw failed("the value \"" + forMessage(name) + "\" could not be read", result);
    // The second query set size to what it wrote, and the string is cut to that.
    data.resize(size);
    return RegValue{name, type, data};
}

std::vector<RegValue> keyValues(reg::Service& service, Key key)
{
    std::vector<RegValue> found;
    for (const auto& each : valueNames(service, key)) {
        if (auto value = readValue(service, key, each))
            found.push_back(std::move(*value));
    }
    return found;
}

void walkTree(reg::Service& service, Key top, std::size_t maxDepth, const std::function<void(const WalkedKey&)>& visit,
              const std::function<void()>& tooDeep, const std::function<void(Key, const std::string&)>& leave)
{
    struct Frame {
        OpenKey owned;  // none for `top`, which the caller holds
        Key key;
        std::vector<std::string> children;
        std::size_t next = 0;
    };
    const std::string topName;
    std::vector<Frame> frames;
    // The top frame's OpenKey holds Key::Null, so popping it closes nothing; top is visited at
    // depth 0 with an empty name.
    frames.push_back({OpenKey(service, Key::Null), top, walkableSubkeys(service, top)});
    visit({top, topName, 0, frames.back().children});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.children.size()) {
            frames.pop_back();
            // Popping closed the key; its name is the parent's child at next - 1, as next moved
            // past it on the way down. The top has no parent frame, so leave is never called for
            // it.
            if (leave && !frames.empty()) {
                const Frame& parent = frames.back();
                leave(parent.key, parent.children[parent.next - 1]);
            }
            continue;
        }
        // The child's level: 1 beneath top. With maxDepth 2, levels 1 and 2 are opened; a level-2
        // frame with children makes size 3, and they are skipped.
        const std::size_t depth = frames.size();
        if (depth > maxDepth) {
            if (tooDeep)
                tooDeep();
            // The next pass pops this frame and calls leave for its key as usual.
            frame.next = frame.children.size();
            continue;
        }
        const std::string& child = frame.children[frame.next++];
        Key sub = Key::Null;
        const Result result = service.openKey(frame.key, child, reg::kRead, &sub);
        if (result != Result::Success)
            throw failed("the key \"" + forMessage(child) + "\" could not be opened", result);
        OpenKey owned(service, sub);
        std::vector<std::string> children = walkableSubkeys(service, sub);
        // visit runs before the push, which may move the frames and leave frame and child
        // dangling.
        visit({sub, child, depth, children});
        frames.push_back({std::move(owned), sub, std::move(children)});
    }
}

}  // namespace regtool
