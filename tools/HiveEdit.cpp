/*
 * Checks key paths and value names before any change, and carries out an edit as one write batch
 * of the service. The constructor begins the batch and proves the store can abandon an empty batch
 * inside it; commit finishes the batch, and the destructor abandons it. useKey sets the one
 * current key and its path, which setValue and deleteValue change and name in messages; deleteTree
 * and commit close it, so a value call after them needs useKey again. Failures raise EditError
 * carrying the service's result.
 */
#include "tools/HiveEdit.h"

#include "registry/NameFold.h"
#include "registry/NameRules.h"
#include "tools/KeyPath.h"
#include "tools/TextCodec.h"

#include <cstdint>
#include <limits>

namespace regtool {

namespace {

using reg::Key;
using reg::Result;

// The root alone for an empty path, else the root, a backslash and the path passed through
// forMessage with the path length limit, so "Software\\A" shows as HKEY_CURRENT_USER\\Software\\A.
std::string display(const std::string& path)
{
    return kRootName + (path.empty() ? std::string() : "\\" + forMessage(path, reg::kMaxKeyPathLength));
}

EditError failed(const std::string& what, Result result)
{
    return EditError(result, what + ": " + reg::describe(result));
}

// The parent's path and the last name of a path.
std::pair<std::string, std::string> splitLast(const std::string& path)
{
    // Splits at the last backslash: "A\\B\\C" gives "A\\B" and "C"; a path with none gives an
    // empty parent, the root, and the path itself.
    const auto slash = path.rfind('\\');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// The checks run in this order and only the first problem found is returned.
std::string keyPathProblem(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return "the key path holds a NUL character";
    if (reg::pathTooLong(path))
        return "the key path is longer than " + std::to_string(reg::kMaxKeyPathLength) + " characters";
    // pathBeneathRoot drops only the one backslash after the root, so "HKCU\\\\A" arrives here as
    // "\\A".
    if (!path.empty() && path[0] == '\\')
        return "the key path has two backslashes after HKEY_CURRENT_USER";
    // Each name between backslashes is measured in UTF-16 code units; start steps past the
    // backslash, or past the end after the last name, which ends the loop.
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (reg::utf16Length(std::string_view(path).substr(start, end - start)) > reg::kMaxKeyNameLength)
            return "the key name \"" + forMessage(path.substr(start, end - start)) + "\" is longer than " +
                   std::to_string(reg::kMaxKeyNameLength) + " characters";
        start = end + 1;
    }
    return "";
}

std::string valueNameProblem(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return "the value name \"" + forMessage(name) + "\" holds a NUL character";
    if (reg::valueNameTooLong(name))
        return "the value name \"" + forMessage(name) + "\" is longer than " +
               std::to_string(reg::kMaxValueNameLength) + " characters";
    return "";
}

HiveEdit::HiveEdit(reg::Service& service) : service_(service), batch_(service, reg::BatchMode::Write)
{
    if (batch_.begun() != Result::Success)
        throw failed("the registry could not be used", batch_.begun());
    // A store that could not take the edit's changes back says so for an
    // empty batch inside it, before the first change.
    Result probe = service_.beginBatch(reg::BatchMode::Write);
    // The probe batch is abandoned as soon as it begins, so it leaves nothing in the edit's batch;
    // NotSupported from beginning or abandoning it means the store cannot roll back.
    if (probe == Result::Success)
        probe = service_.abandonBatch();
    if (probe == Result::NotSupported)
        throw failed("this registry cannot take back the changes before one that fails", probe);
    if (probe != Result::Success)
        throw failed("the registry could not be used", probe);
}

// What abandoning answers has no one to hear it, and needs none: the store
// showed at the start that it can take changes back, and no rollback of the
// hive's, failed or not, leaves any of them committed.
HiveEdit::~HiveEdit()
{
    closeCurrent();
    static_cast<void>(batch_.abandon());
}

Key HiveEdit::open(const std::string& path, reg::Access access)
{
    Key key = Key::Null;
    const Result result = service_.openKey(Key::CurrentUser, path, access, &key);
    if (result != Result::Success)
        throw failed("the key " + display(path) + " could not be opened", result);
    return key;
}

void HiveEdit::closeCurrent()
{
    // With no key current nothing is closed; the path is cleared either way, so a later message
    // names the root.
    if (current_ != Key::Null)
        service_.closeKey(current_);
    current_ = Key::Null;
    currentPath_.clear();
}

void HiveEdit::useKey(const std::string& path, bool create)
{
    // The previous key goes first, so when opening or creating fails no key is current.
    closeCurrent();
    if (!create) {
        current_ = open(path, reg::kAllAccess);
        currentPath_ = path;
        return;
    }
    Key created = Key::Null;
    const Result result = service_.createKey(Key::CurrentUser, path, reg::kAllAccess, &created, nullptr);
    if (result != Result::Success)
        throw failed("the key " + display(path) + " could not be created", result);
    current_ = created;
    currentPath_ = path;
}

void HiveEdit::setValue(const std::string& name, reg::Type type, const std::string& data)
{
    const std::string what = "the value \"" + forMessage(name) + "\" could not be set in " + display(currentPath_);
    // The service takes the size in 32 bits, so data beyond 4294967295 bytes are refused before
    // the call.
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        throw EditError(Result::InvalidParameter, what + ": its data are larger than 4 GiB");
    const Result result = service_.setValue(current_, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
    if (result != Result::Success)
        throw failed(what, result);
}

bool HiveEdit::deleteValue(const std::string& name)
{
    const Result result = service_.deleteValue(current_, name);
    if (result == Result::FileNotFound)
        return false;
    if (result != Result::Success)
        throw failed("the value \"" + forMessage(name) + "\" could not be deleted from " + display(currentPath_),
                     result);
    return true;
}

bool HiveEdit::deleteTree(const std::string& path)
{
    closeCurrent();
    const auto [parentPath, name] = splitLast(path);
    if (name.empty())
        throw EditError(Result::AccessDenied, "HKEY_CURRENT_USER itself cannot be deleted");
    Key parent = Key::Null;
    Result result = service_.openKey(Key::CurrentUser, parentPath, reg::kAllAccess, &parent);
    if (result == Result::FileNotFound)
        return false;
    if (result != Result::Success)
        throw failed("the key " + display(parentPath) + " could not be opened", result);
    // Closes the parent whenever this function returns or raises; the last delete still goes
    // through it.
    const OpenKey parentHandle(service_, parent);
    Key key = Key::Null;
    // Read access is enough for the walk, which only opens and lists; each delete goes through the
    // key's parent.
    result = service_.openKey(parent, name, reg::kRead, &key);
    if (result == Result::FileNotFound)
        return false;
    if (result != Result::Success)
        throw failed("the key " + display(path) + " could not be opened", result);
    // Each key goes once everything beneath it has. One gone already is gone
    // with everything beneath it.
    const auto remove = [&](Key above, const std::string& child) {
        const Result deleted = service_.deleteKey(above, child);
        if (deleted != Result::Success && deleted != Result::FileNotFound)
            throw failed("the key \"" + forMessage(child) + "\" could not be deleted", deleted);
    };
    try {
        {
            // walkTree calls remove for each key beneath, deepest first; this scope closes the key
            // itself before remove deletes it from the parent.
            const OpenKey top(service_, key);
            // A tree deeper than the platform lets a key be made is still
            // deleted; only a depth no store of this size could hold is
            // taken for a ring.
            walkTree(
                service_, key, reg::kMaxWalkDepth, [](const WalkedKey&) {},
                [] {
                    throw EditError(Result::BadDatabase,
                                    "the key tree is deeper than " + std::to_string(reg::kMaxWalkDepth) +
                                        " levels or leads round in a ring: " + reg::describe(Result::BadDatabase));
                },
                remove);
        }
        remove(parent, name);
    } catch (const EditError& error) {
        // Keeps the result and puts the tree's full name in front, so a deep failure reads "the
        // key HKEY_CURRENT_USER\\A could not be deleted: the key \"B\" could not be deleted: ...".
        throw EditError(error.Result(), "the key " + display(path) + " could not be deleted: " + error.what());
    }
    return true;
}

void HiveEdit::commit()
{
    closeCurrent();
    const Result ended = batch_.finish();
    if (ended != Result::Success)
        throw failed("the changes could not be saved", ended);
}

}  // namespace regtool
