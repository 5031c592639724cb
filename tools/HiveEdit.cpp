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
    const auto slash = path.rfind('\\');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::string keyPathProblem(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return "the key path holds a NUL character";
    if (reg::pathTooLong(path))
        return "the key path is longer than " + std::to_string(reg::kMaxKeyPathLength) + " characters";
    if (!path.empty() && path[0] == '\\')
        return "the key path has two backslashes after HKEY_CURRENT_USER";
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
}

// batch_ ends the batch once this has run, so that it keeps only what the
// rollback could not undo.
HiveEdit::~HiveEdit()
{
    if (!batch_.active())
        return;
    try {
        rollback();
    } catch (...) {
        // Out of memory while undoing: what could not be undone stays.
    }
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
    if (current_ != Key::Null)
        service_.closeKey(current_);
    current_ = Key::Null;
    currentPath_.clear();
    currentIsNew_ = false;
}

void HiveEdit::useKey(const std::string& path, bool create)
{
    closeCurrent();
    if (!create) {
        current_ = open(path, reg::kAllAccess);
        currentPath_ = path;
        return;
    }
    // The first key of the path that is missing: undoing removes it with
    // everything made beneath it.
    std::optional<std::string> firstMissing;
    for (std::size_t slash = path.find('\\');; slash = path.find('\\', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && prefix.back() != '\\') {
            Key found = Key::Null;
            const Result result = service_.openKey(Key::CurrentUser, prefix, reg::kRead, &found);
            if (result == Result::FileNotFound) {
                firstMissing = prefix;
                break;
            }
            if (result != Result::Success)
                throw failed("the key " + display(prefix) + " could not be opened", result);
            service_.closeKey(found);
        }
        if (slash == std::string::npos)
            break;
    }
    Key created = Key::Null;
    const Result result = service_.createKey(Key::CurrentUser, path, reg::kAllAccess, &created, nullptr);
    if (result != Result::Success)
        throw failed("the key " + display(path) + " could not be created", result);
    if (firstMissing) {
        changed_ = true;
        journal_.push_back({Undo::Kind::RemoveKey, *firstMissing, "", std::nullopt, {}});
    }
    current_ = created;
    currentPath_ = path;
    currentIsNew_ = firstMissing.has_value();
}

void HiveEdit::setValue(const std::string& name, reg::Type type, const std::string& data)
{
    const std::string what = "the value \"" + forMessage(name) + "\" could not be set in " + display(currentPath_);
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        throw EditError(Result::InvalidParameter, what + ": its data are larger than 4 GiB");
    // A key this edit made has no values to give back.
    std::optional<RegValue> previous;
    if (!currentIsNew_)
        previous = readValue(service_, current_, name);
    const Result result = service_.setValue(current_, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
    if (result != Result::Success)
        throw failed(what, result);
    changed_ = true;
    if (!currentIsNew_)
        journal_.push_back({Undo::Kind::RestoreValue, currentPath_, name, std::move(previous), {}});
}

bool HiveEdit::deleteValue(const std::string& name)
{
    std::optional<RegValue> previous = readValue(service_, current_, name);
    if (!previous)
        return false;
    // Given back under the spelling it was kept with.
    for (const std::string& each : valueNames(service_, current_)) {
        if (reg::sameName(each, name))
            previous->Name = each;
    }
    const Result result = service_.deleteValue(current_, name);
    if (result == Result::FileNotFound)
        return false;
    if (result != Result::Success)
        throw failed("the value \"" + forMessage(name) + "\" could not be deleted from " + display(currentPath_),
                     result);
    changed_ = true;
    journal_.push_back({Undo::Kind::RestoreValue, currentPath_, previous->Name, std::move(previous), {}});
    return true;
}

// A tree deeper than the platform lets a key be made is still taken, so
// that it can be deleted; only a depth no store of this size could hold is
// taken for a ring.
HiveEdit::Tree HiveEdit::snapshot(Key top, std::string name)
{
    Tree tree;
    walkTree(
        service_, top, reg::kMaxWalkDepth,
        [&](const WalkedKey& key) {
            tree.nodes.push_back({key.depth == 0 ? name : key.name, keyValues(service_, key.key), key.depth});
        },
        [] {
            throw EditError(Result::BadDatabase,
                            "the key tree is deeper than " + std::to_string(reg::kMaxWalkDepth) +
                                " levels or leads round in a ring: " + reg::describe(Result::BadDatabase));
        });
    return tree;
}

// Each key is deleted once every key after it in the tree's order that lies
// beneath it has been, while its parent is still open. A key that is gone
// already is gone with everything beneath it.
void HiveEdit::removeTree(Key parent, const Tree& tree)
{
    std::vector<OpenKey> path;  // the open keys from the top down to the one last reached
    std::vector<const std::string*> names;
    const auto deleteDeepest = [&] {
        path.pop_back();
        const std::string& name = *names.back();
        names.pop_back();
        const Result deleted = service_.deleteKey(path.empty() ? parent : path.back().key(), name);
        if (deleted != Result::Success && deleted != Result::FileNotFound)
            throw failed("the key \"" + forMessage(name) + "\" could not be deleted", deleted);
        if (deleted == Result::Success)
            changed_ = true;
    };
    std::optional<std::size_t> goneBelow;
    for (const Tree::Node& node : tree.nodes) {
        if (goneBelow && node.depth > *goneBelow)
            continue;
        goneBelow.reset();
        while (path.size() > node.depth)
            deleteDeepest();
        Key key = Key::Null;
        const Result opened =
            service_.openKey(path.empty() ? parent : path.back().key(), node.name, reg::kAllAccess, &key);
        if (opened == Result::FileNotFound) {
            goneBelow = node.depth;
            continue;
        }
        if (opened != Result::Success)
            throw failed("the key \"" + forMessage(node.name) + "\" could not be opened", opened);
        path.emplace_back(service_, key);
        names.push_back(&node.name);
    }
    while (!path.empty())
        deleteDeepest();
}

void HiveEdit::restoreTree(Key parent, const Tree& tree)
{
    std::vector<OpenKey> path;  // the keys made from the top down to the one last made
    for (const Tree::Node& node : tree.nodes) {
        while (path.size() > node.depth)
            path.pop_back();
        Key key = Key::Null;
        const Result created =
            service_.createKey(path.empty() ? parent : path.back().key(), node.name, reg::kAllAccess, &key, nullptr);
        if (created != Result::Success)
            throw failed("the key \"" + forMessage(node.name) + "\" could not be made again", created);
        path.emplace_back(service_, key);
        for (const RegValue& value : node.values) {
            const Result set = service_.setValue(key, value.Name, value.Type, value.Data.data(),
                                                 static_cast<std::uint32_t>(value.Data.size()));
            if (set != Result::Success)
                throw failed("the value \"" + forMessage(value.Name) + "\" could not be set again", set);
        }
    }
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
    const OpenKey parentHandle(service_, parent);
    Key key = Key::Null;
    result = service_.openKey(parent, name, reg::kRead, &key);
    if (result == Result::FileNotFound)
        return false;
    if (result != Result::Success)
        throw failed("the key " + display(path) + " could not be opened", result);
    Tree tree;
    {
        const OpenKey handle(service_, key);
        // Made again under the spelling it was kept with.
        std::string stored = name;
        for (const std::string& each : subkeyNames(service_, parent)) {
            if (reg::sameName(each, name))
                stored = each;
        }
        tree = snapshot(key, stored);
    }
    // Noted first: a delete that fails partway has removed some keys already.
    journal_.push_back({Undo::Kind::RestoreTree, parentPath, "", std::nullopt, std::move(tree)});
    try {
        removeTree(parent, journal_.back().tree);
    } catch (const EditError& error) {
        throw EditError(error.Result(), "the key " + display(path) + " could not be deleted: " + error.what());
    }
    return true;
}

void HiveEdit::undo(const Undo& step)
{
    switch (step.kind) {
    case Undo::Kind::RemoveKey: {
        const auto [parentPath, name] = splitLast(step.path);
        Key parent = Key::Null;
        if (service_.openKey(Key::CurrentUser, parentPath, reg::kAllAccess, &parent) != Result::Success)
            throw EditError(Result::FileNotFound, "the key " + display(parentPath) + " could not be opened");
        const OpenKey parentHandle(service_, parent);
        Key key = Key::Null;
        const Result opened = service_.openKey(parent, name, reg::kRead, &key);
        if (opened == Result::FileNotFound)
            return;
        if (opened != Result::Success)
            throw failed("the key " + display(step.path) + " could not be opened", opened);
        Tree tree;
        {
            const OpenKey handle(service_, key);
            tree = snapshot(key, name);
        }
        removeTree(parent, tree);
        return;
    }
    case Undo::Kind::RestoreValue: {
        const OpenKey key(service_, open(step.path, reg::kAllAccess));
        Result result = Result::Success;
        if (step.previous) {
            const std::string& data = step.previous->Data;
            result = service_.setValue(key.key(), step.previous->Name, step.previous->Type, data.data(),
                                       static_cast<std::uint32_t>(data.size()));
        } else {
            result = service_.deleteValue(key.key(), step.name);
            if (result == Result::FileNotFound)
                result = Result::Success;
        }
        if (result != Result::Success)
            throw failed("the value \"" + forMessage(step.name) + "\" in " + display(step.path) +
                             " could not be given back",
                         result);
        return;
    }
    case Undo::Kind::RestoreTree: {
        const OpenKey parent(service_, open(step.path, reg::kAllAccess));
        restoreTree(parent.key(), step.tree);
        return;
    }
    }
}

std::string HiveEdit::rollback()
{
    closeCurrent();
    // Undoing what no change reached would only write again what is there,
    // and a store that refused the first change refuses those writes too.
    if (!changed_) {
        journal_.clear();
        return "";
    }
    std::string problem;
    for (auto step = journal_.rbegin(); step != journal_.rend(); ++step) {
        try {
            undo(*step);
        } catch (const EditError& error) {
            if (problem.empty())
                problem = error.what();
        }
    }
    journal_.clear();
    return problem;
}

void HiveEdit::commit()
{
    closeCurrent();
    journal_.clear();
    const Result ended = batch_.finish();
    if (ended != Result::Success)
        throw failed("the changes could not be saved", ended);
}

}  // namespace regtool
