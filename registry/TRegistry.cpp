#include "registry/TRegistry.h"

#include <array>
#include <vector>

using reg::Key;
using reg::Result;

namespace {

reg::BatchMode batchModeFor(reg::Access access)
{
    return (access & reg::kModifyingRights) ? reg::BatchMode::Write : reg::BatchMode::Read;
}

std::string joinPath(const std::string& base, const std::string& sub)
{
    if (base.empty())
        return sub;
    if (sub.empty())
        return base;
    return base + "\\" + sub;
}

}  // namespace

TRegistry::TRegistry(reg::Access access) : TRegistry(reg::userRegistry(), access) {}

TRegistry::TRegistry(reg::Access access, std::chrono::milliseconds waitLimit)
    : service_(reg::userRegistry()), access_(access), waitsLimited_(true)
{
    // Set before the batch begins: beginning it is the first wait.
    service_.limitWaits(std::chrono::steady_clock::now() + waitLimit);
    batched_ = service_.beginBatch(batchModeFor(access_)) == Result::Success;
}

TRegistry::TRegistry(reg::Service& service, reg::Access access) : service_(service), access_(access)
{
    // Without a batch the accessor still works call by call; it only loses
    // the single view of the store, so a failure here is not an error.
    batched_ = service_.beginBatch(batchModeFor(access_)) == Result::Success;
}

TRegistry::~TRegistry()
{
    CloseKey();
    if (batched_)
        service_.endBatch();
    if (waitsLimited_)
        service_.limitWaits(std::nullopt);
}

void TRegistry::Commit()
{
    if (!batched_)
        return;
    batched_ = false;
    const Result ended = service_.endBatch();
    if (waitsLimited_) {
        waitsLimited_ = false;
        service_.limitWaits(std::nullopt);
    }
    if (ended != Result::Success)
        throw ERegistryException("Failed to save the changes to the registry: " + reg::describe(ended));
}

void TRegistry::SetRootKey(Key root)
{
    if (root == root_)
        return;
    CloseKey();
    root_ = root;
}

TRegistry::Target TRegistry::resolve(const std::string& path) const
{
    if (!path.empty() && path.front() == '\\')
        return {root_, path.substr(1), path.substr(1)};
    if (current_ != Key::Null)
        return {current_, path, joinPath(currentPath_, path)};
    return {root_, path, path};
}

void TRegistry::changeKey(Key key, std::string path)
{
    CloseKey();
    current_ = key;
    currentPath_ = std::move(path);
}

bool TRegistry::KeyExists(const std::string& key)
{
    const Target target = resolve(key);
    Key opened = Key::Null;
    if (service_.openKey(target.base, target.subKey, reg::kRead, &opened) != Result::Success)
        return false;
    service_.closeKey(opened);
    return true;
}

// The whole tree is listed before anything is deleted, so that a tree that
// cannot be walked (a name that cannot be opened, an enumeration that fails,
// so many levels that the store must be leading the walk round) is left
// exactly as it is. A tree deeper than the platform lets a key be made,
// which another program may have written, is deleted like any other. The
// walk keeps its own list rather than the call stack, however deep the store
// says the tree goes. Each key is listed after its parent, so deleting from
// the end of the list deletes every key after its subkeys and while its
// parent's handle is still open.
bool TRegistry::deleteTree(Key base, const std::string& subKey)
{
    struct Listed {
        Key parent;
        std::string name;
        Key key;  // Null when it could not be opened: its own delete then reports why
        std::size_t depth;
    };
    std::vector<Listed> listed;
    Key top = Key::Null;
    if (service_.openKey(base, subKey, reg::kRead | reg::kDelete, &top) != Result::Success)
        return service_.deleteKey(base, subKey) == Result::Success;
    listed.push_back({base, subKey, top, 0});

    bool walkable = true;
    // A store may hold names longer than the documented limit (Wine takes a
    // 256-character one); the key's own information says how long its
    // longest is, so that no subkey is left out of the walk. It counts UTF-16
    // code units, on each of which a narrow name in a multi-byte code page may
    // spend several bytes.
    std::vector<char> name(reg::kMaxKeyNameBytes + 1);
    for (std::size_t next = 0; walkable && next < listed.size(); ++next) {
        const Key parent = listed[next].key;
        const std::size_t depth = listed[next].depth + 1;
        if (parent == Key::Null)
            continue;
        reg::KeyInfo info;
        if (service_.queryInfoKey(parent, &info) == Result::Success &&
            info.maxSubKeyLen <= reg::kMaxStoredKeyNameLength) {
            const std::size_t bytes = reg::kMaxNarrowBytesPerCharacter * info.maxSubKeyLen + 1;
            if (bytes > name.size())
                name.resize(bytes);
        }
        for (std::uint32_t index = 0;; ++index) {
            auto length = static_cast<std::uint32_t>(name.size());
            const Result result = service_.enumKey(parent, index, name.data(), &length);
            if (result == Result::NoMoreItems)
                break;
            const std::string child(name.data(), length);
            if (result != Result::Success || !reg::isWalkableKeyName(child) || depth > reg::kMaxWalkDepth) {
                walkable = false;
                break;
            }
            Key opened = Key::Null;
            if (service_.openKey(parent, child, reg::kRead | reg::kDelete, &opened) != Result::Success)
                opened = Key::Null;
            listed.push_back({parent, child, opened, depth});
        }
    }

    bool deleted = walkable;
    for (auto entry = listed.rbegin(); entry != listed.rend(); ++entry) {
        if (entry->key != Key::Null)
            service_.closeKey(entry->key);
        if (walkable)
            deleted = service_.deleteKey(entry->parent, entry->name) == Result::Success;
    }
    return deleted;
}

bool TRegistry::DeleteKey(const std::string& key)
{
    const Target target = resolve(key);
    return deleteTree(target.base, target.subKey);
}

bool TRegistry::CreateKey(const std::string& key)
{
    const Target target = resolve(key);
    Key created = Key::Null;
    if (service_.createKey(target.base, target.subKey, access_, &created, nullptr) != Result::Success)
        throw ERegistryException("Failed to create key " + key);
    service_.closeKey(created);
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const Target target = resolve(key);
    Key opened = Key::Null;
    const Result result = canCreate && !key.empty()
                              ? service_.createKey(target.base, target.subKey, access_, &opened, nullptr)
                              : service_.openKey(target.base, target.subKey, access_, &opened);
    if (result != Result::Success)
        return false;
    changeKey(opened, target.fullPath);
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    const Target target = resolve(key);
    Key opened = Key::Null;
    if (service_.openKey(target.base, target.subKey, reg::kRead, &opened) != Result::Success)
        return false;
    changeKey(opened, target.fullPath);
    return true;
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value)
{
    const std::string bytes = reg::littleEndianBytes(static_cast<std::uint32_t>(value), 4);
    if (service_.setValue(current_, name, reg::Type::DWord, bytes.data(), 4) != Result::Success)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

std::int32_t TRegistry::ReadInteger(const std::string& name)
{
    // Cleared first, so that a double word stored short leaves zeros, not
    // stale bytes, above the bytes it has.
    std::array<char, 4> bytes{};
    std::uint32_t size = 4;
    reg::Type type = reg::Type::None;
    if (service_.queryValue(current_, name, &type, bytes.data(), &size) != Result::Success)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (type != reg::Type::DWord)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return static_cast<std::int32_t>(reg::fromLittleEndian({bytes.data(), bytes.size()}));
}

void TRegistry::CloseKey()
{
    if (current_ != Key::Null)
        service_.closeKey(current_);
    current_ = Key::Null;
    currentPath_.clear();
}
