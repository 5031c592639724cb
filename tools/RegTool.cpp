#include "tools/RegTool.h"

#include "tools/HiveEdit.h"
#include "tools/KeyPath.h"
#include "tools/KeyReading.h"
#include "tools/OutputBuffer.h"
#include "tools/RegFile.h"
#include "registry/BatchScope.h"
#include "registry/NameFold.h"
#include "registry/SqliteHive.h"
#include "tools/TextCodec.h"
#include "tools/ValueText.h"
#include "tools/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace regtool {

namespace {

using reg::Key;
using reg::Result;
using reg::Type;

constexpr const char* kNotFound = "The system was unable to find the specified registry key or value.";
constexpr const char* kDone = "The operation completed successfully.";
constexpr const char* kUsage =
    "Usage:\n"
    "  formautosize-reg query KEY [/v NAME | /ve] [/s]\n"
    "  formautosize-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "  formautosize-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "  formautosize-reg export KEY FILE [/y]\n"
    "  formautosize-reg import FILE\n"
    "KEY is HKCU\\path or HKEY_CURRENT_USER\\path. TYPE is REG_SZ (the default),\n"
    "REG_DWORD, REG_QWORD or REG_BINARY.\n";

// A failure to report: the text of its "ERROR:" line.
struct Failure {
    std::string message;
};

// The tool's output could not be written: the command stops, as what it
// would go on to print is lost too.
struct OutputLost {};

// Reads a file to import, whole, or says why not. Only a regular file is
// read: a folder cannot be, and a device or a pipe may never end. The size is
// checked before anything is read and the read itself stops past the limit,
// since a file can grow while it is read.
std::string readImportFile(const std::string& source)
{
    const auto cannot = [&](const std::string& why) { return Failure{"Cannot read \"" + source + "\": " + why + "."}; };
    // Without blocking, so that opening a pipe no one writes to cannot hang.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw cannot(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw cannot(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw cannot("it is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        throw cannot("it is not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxRegFileBytes)
        throw cannot("it is larger than 64 MiB, the most a registry file may hold");
    // Room for the size found and one byte more, to see the end at once.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > kMaxRegFileBytes)
                throw cannot("it grew larger than 64 MiB, the most a registry file may hold, while it was read");
            bytes.resize(std::min(2 * used, kMaxRegFileBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw cannot(std::strerror(errno));
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> valueName;  // /v NAME, or "" for /ve
    bool recurse = false;                  // /s
    std::optional<std::string> type;       // /t
    std::optional<std::string> data;       // /d
    bool force = false;                    // /f
    bool allValues = false;                // /va
    bool overwrite = false;                // /y
};

// The switches, each a bit of a command's set.
enum Switch : unsigned {
    kValue = 1u << 0,         // /v NAME
    kDefaultValue = 1u << 1,  // /ve
    kAllValues = 1u << 2,     // /va
    kRecurse = 1u << 3,       // /s
    kType = 1u << 4,          // /t TYPE
    kData = 1u << 5,          // /d DATA
    kForce = 1u << 6,         // /f
    kOverwrite = 1u << 7,     // /y
};

// Those that say which values a command works on, of which it takes one.
constexpr unsigned kWhichValues = kValue | kDefaultValue | kAllValues;

struct SwitchName {
    const char* name;  // after its "/" or "-"
    Switch which;
};
constexpr SwitchName kSwitchNames[] = {
    {"v", kValue}, {"ve", kDefaultValue}, {"va", kAllValues}, {"s", kRecurse},
    {"t", kType},  {"d", kData},          {"f", kForce},      {"y", kOverwrite},
};

// The commands, as the usage text gives them, and the switches each takes.
struct CommandRule {
    const char* name;
    unsigned switches;
};
constexpr CommandRule kCommands[] = {
    {"query", kValue | kDefaultValue | kRecurse},
    {"add", kValue | kDefaultValue | kType | kData | kForce},
    {"delete", kValue | kDefaultValue | kAllValues | kForce},
    {"export", kOverwrite},
    {"import", 0},
};

std::string switchName(unsigned which)
{
    for (const SwitchName& each : kSwitchNames) {
        if (each.which == which)
            return std::string("/") + each.name;
    }
    return "";
}

// Reads a command's switches and the arguments between them. As the
// platform's tool does, a switch given twice, two that exclude each other
// and one the command does not take are invalid syntax rather than taken
// the last one winning, before anything is read or changed.
Options parseOptions(const std::vector<std::string>& args, const CommandRule& command)
{
    const auto invalid = [](const std::string& why) {
        return Failure{"Invalid syntax: " + why + ". Type \"formautosize-reg /?\" for usage."};
    };
    Options options;
    unsigned given = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string flag = reg::foldName(arg);
        if (flag.size() < 2 || (flag[0] != '/' && flag[0] != '-') || arg == "-") {
            options.positional.push_back(arg);
            continue;
        }
        const auto* found = std::find_if(std::begin(kSwitchNames), std::end(kSwitchNames),
                                         [&](const SwitchName& each) { return flag.substr(1) == each.name; });
        if (found == std::end(kSwitchNames)) {
            // Not an option of ours: a file's path, on this platform.
            if (flag[0] == '/') {
                options.positional.push_back(arg);
                continue;
            }
            throw invalid("unknown option " + forMessage(arg));
        }
        const Switch which = found->which;
        if ((given & which) != 0)
            throw invalid(switchName(which) + " is given twice");
        if ((command.switches & which) == 0)
            throw invalid(std::string(command.name) + " does not take " + switchName(which));
        if ((which & kWhichValues) != 0 && (given & kWhichValues) != 0)
            throw invalid(switchName(given & kWhichValues) + " and " + switchName(which) + " cannot be given together");
        given |= which;
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw invalid(forMessage(arg) + " needs a value");
            return args[++i];
        };
        switch (which) {
        case kValue: options.valueName = next(); break;
        case kDefaultValue: options.valueName = ""; break;
        case kAllValues: options.allValues = true; break;
        case kRecurse: options.recurse = true; break;
        case kType: options.type = next(); break;
        case kData: options.data = next(); break;
        case kForce: options.force = true; break;
        case kOverwrite: options.overwrite = true; break;
        }
    }
    return options;
}

class Tool {
public:
    Tool(reg::Service& service, Console console) : service_(service), console_(console) {}

    // Output that could not be written, whole, is a failure too: a listing
    // cut short would read as the whole tree, and a lost success message as
    // a command that never ran. A reader that went away on purpose (a pipe
    // into `head`) is not told so, as a filter would not tell it: the
    // process ends by SIGPIPE, or where that is ignored, with status 1.
    int run(const std::vector<std::string>& args)
    {
        const int status = runCommand(args);
        console_.Out.flush();
        if (console_.Out)
            return status;
        const auto* buffer = dynamic_cast<const OutputBuffer*>(console_.Out.rdbuf());
        const int error = buffer ? buffer->error() : 0;
        // Whoever retries a command whose output was lost must know that it
        // already took effect: a delete tried again finds nothing to delete.
        if (error != EPIPE)
            console_.Err << "ERROR: Cannot write the output: "
                         << (error ? std::strerror(error) : "the output stream refused it") << "."
                         << (done_.empty() ? "" : " " + done_ + " all the same.") << "\n";
        return 1;
    }

private:
    int runCommand(const std::vector<std::string>& args)
    {
        if (args.empty() || args[0] == "/?" || args[0] == "-h" || args[0] == "--help") {
            (args.empty() ? console_.Err : console_.Out) << kUsage;
            return args.empty() ? 1 : 0;
        }
        try {
            const std::string command = reg::foldName(args[0]);
            const auto* rule = std::find_if(std::begin(kCommands), std::end(kCommands),
                                            [&](const CommandRule& each) { return command == each.name; });
            if (rule == std::end(kCommands))
                throw Failure{"Invalid syntax: unknown command \"" + forMessage(args[0]) +
                              "\". Type \"formautosize-reg /?\" for usage."};
            const Options options = parseOptions(args, *rule);
            if (command == "query")
                query(options);
            else if (command == "add")
                add(options);
            else if (command == "delete")
                remove(options);
            else if (command == "export")
                exportTree(options);
            else
                importFile(options);
            return 0;
        } catch (const Failure& failure) {
            console_.Err << "ERROR: " << failure.message << "\n";
            return 1;
        } catch (const OutputLost&) {
            return 1;
        }
    }

    // Stops a command whose output is already lost.
    void checkOutput() const
    {
        if (!console_.Out)
            throw OutputLost{};
    }

    struct KeyName {
        std::string path;     // beneath the root, as the user wrote it
        std::string display;  // with the root's full name
        std::string shown;    // the same, fit for a message
    };

    static void expectPositional(const Options& options, std::size_t count)
    {
        if (options.positional.size() != count)
            throw Failure{"Invalid syntax. Type \"formautosize-reg /?\" for usage."};
    }

    static KeyName parseKey(const std::string& text)
    {
        const std::optional<std::string> beneath = pathBeneathRoot(text);
        if (!beneath)
            throw Failure{"Invalid key name \"" + forMessage(text) +
                          "\": only HKCU\\... or HKEY_CURRENT_USER\\... is kept here."};
        const std::string& rest = *beneath;
        // Refused here, before any command uses the store, with the reason.
        if (const std::string problem = keyPathProblem(rest); !problem.empty())
            throw Failure{"Invalid key name \"" + forMessage(text) + "\": " + problem + "."};
        const std::string root = kRootName;
        return {rest, root + (rest.empty() ? "" : "\\" + rest),
                root + (rest.empty() ? "" : "\\" + forMessage(rest, reg::kMaxKeyPathLength))};
    }

    static void checkValueName(const std::optional<std::string>& name)
    {
        if (!name)
            return;
        if (std::string problem = valueNameProblem(*name); !problem.empty()) {
            problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
            throw Failure{problem + "."};
        }
    }

    // A value's name for a message or a question.
    static std::string shownValue(const std::string& name) { return name.empty() ? "(Default)" : forMessage(name); }

    // Makes one command's changes as one edit: the store keeps all of them,
    // or, when one fails, none.
    template <typename Changes>
    void change(Changes&& changes)
    {
        try {
            HiveEdit edit(service_);
            changes(edit);
            edit.commit();
            done_ = kChangeMade;
        } catch (const EditError& error) {
            if (error.Result() == Result::FileNotFound)
                throw Failure{kNotFound};
            throw Failure{"The registry could not be changed: " + std::string(error.what()) + ". Nothing was changed."};
        }
    }

    // What the store refused, and where, when the caller knows (a key's full
    // name, fit for a message).
    static Failure storeFailure(Result result, const std::string& where = "")
    {
        if (result == Result::FileNotFound)
            return Failure{kNotFound};
        return Failure{"The registry could not be used: " + reg::describe(result) +
                       (where.empty() ? "" : ", in the values of " + where) + "."};
    }

    static void check(Result result)
    {
        if (result != Result::Success)
            throw storeFailure(result);
    }

    // What the shared readers could not read is told as any other failure
    // of the store.
    template <typename Read>
    static auto reading(Read read) -> decltype(read())
    {
        try {
            return read();
        } catch (const EditError& error) {
            throw storeFailure(error.Result());
        }
    }

    Key open(Key parent, const std::string& path, reg::Access access)
    {
        Key key = Key::Null;
        check(service_.openKey(parent, path, access, &key));
        return key;
    }

    std::optional<RegValue> readValue(Key key, const std::string& name)
    {
        return reading([&] { return regtool::readValue(service_, key, name); });
    }

    // The values of a key a listing or an export reached, at `path` (the
    // full name). What the store could not read of them names that key, so
    // that whoever mends a damaged store knows where to look.
    std::vector<RegValue> values(Key key, const std::string& path)
    {
        try {
            return keyValues(service_, key);
        } catch (const EditError& error) {
            throw storeFailure(error.Result(), forMessage(path, reg::kMaxKeyPathLength));
        }
    }

    // Calls visit(key, path, subkeys) for `top` and, with `recurse`, for every
    // key beneath it, each before its subkeys and they in the store's order.
    // A recursive walk stops at the platform's depth. A deeper tree, which
    // only another program can have written, is said to be so: delete
    // removes it. Without `recurse` the subkeys are named, not walked, so
    // their depth is no concern of the walk's.
    template <typename Visit>
    void walkTree(Key top, const std::string& path, bool recurse, Visit visit)
    {
        std::vector<std::string> paths;  // of the keys from the top down to the one last reached
        const auto tooDeep = [] {
            throw Failure{"The key tree is deeper than the " + std::to_string(reg::kMaxKeyDepth) +
                          " levels a registry tree may have, so it cannot be listed; delete removes it."};
        };
        reading([&] {
            regtool::walkTree(
                service_, top, recurse ? reg::kMaxKeyDepth : 0,
                [&](const WalkedKey& key) {
                    paths.resize(key.depth);
                    if (key.depth == 0)
                        paths.push_back(path);
                    else
                        paths.push_back(paths.back().empty() ? key.name : paths.back() + "\\" + key.name);
                    visit(key.key, paths.back(), key.subkeys);
                },
                recurse ? std::function<void()>(tooDeep) : std::function<void()>());
        });
    }

    bool confirm(const std::string& question, bool force, const std::string& refusal)
    {
        if (force)
            return true;
        if (!console_.Interactive)
            throw Failure{refusal};
        console_.Out << question << " (Yes/No)? " << std::flush;
        std::string answer;
        std::getline(console_.In, answer);
        if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'))
            return true;
        console_.Out << "The operation was cancelled.\n";
        return false;
    }

    void printValue(const RegValue& value)
    {
        console_.Out << "    " << (value.Name.empty() ? "(Default)" : value.Name) << "    " << typeName(value.Type)
                     << "    " << formatData(value.Type, value.Data) << "\n";
    }

    void printTree(Key top, const std::string& display, bool recurse)
    {
        walkTree(top, display, recurse,
                 [&](Key key, const std::string& path, const std::vector<std::string>& children) {
                     // Read before the key's name is printed, so that a
                     // key whose values cannot be read is not listed at all.
                     const std::vector<RegValue> found = values(key, path);
                     console_.Out << path << "\n";
                     for (const RegValue& value : found)
                         printValue(value);
                     console_.Out << "\n";
                     if (!recurse) {
                         for (const std::string& child : children)
                             console_.Out << path << "\\" << child << "\n";
                     }
                     checkOutput();
                 });
    }

    void query(const Options& options)
    {
        expectPositional(options, 1);
        const KeyName name = parseKey(options.positional[0]);
        checkValueName(options.valueName);
        // One state of the store for the whole listing, as for an export.
        const reg::BatchScope snapshot(service_, reg::BatchMode::Read);
        const OpenKey key(service_, open(Key::CurrentUser, name.path, reg::kRead));
        if (options.valueName) {
            const auto value = readValue(key.key(), *options.valueName);
            if (!value)
                throw Failure{kNotFound};
            console_.Out << name.display << "\n";
            printValue(*value);
            console_.Out << "\n";
            return;
        }
        printTree(key.key(), name.display, options.recurse);
    }

    void add(const Options& options)
    {
        expectPositional(options, 1);
        const KeyName name = parseKey(options.positional[0]);
        const std::string type = options.type ? options.type.value() : "REG_SZ";
        const std::optional<Type> kind = addableType(type);
        if (!kind)
            throw Failure{"Invalid type \"" + forMessage(type) +
                          "\". Supported types: REG_SZ, REG_DWORD, REG_QWORD, REG_BINARY."};
        const std::string text = options.data.value_or("");
        const std::optional<std::string> data = encodeData(*kind, text);
        if (!data)
            throw Failure{"Invalid data \"" + forMessage(text) + "\" for " + typeName(*kind) + "."};
        checkValueName(options.valueName);

        // Asked before the edit begins, so that the store's write lock is not
        // held while the question waits for an answer.
        if (options.valueName && valueExists(name.path, *options.valueName)) {
            const std::string shown = shownValue(*options.valueName);
            if (!confirm("Value " + shown + " exists, overwrite", options.force,
                         "Value " + shown + " exists; add /f to overwrite it without asking."))
                throw Failure{"Value " + shown + " was left as it was."};
        }
        change([&](HiveEdit& edit) {
            edit.useKey(name.path, true);
            if (options.valueName)
                edit.setValue(*options.valueName, *kind, *data);
        });
        console_.Out << kDone << "\n";
    }

    bool valueExists(const std::string& path, const std::string& valueName)
    {
        Key key = Key::Null;
        const Result opened = service_.openKey(Key::CurrentUser, path, reg::kRead, &key);
        if (opened == Result::FileNotFound)
            return false;
        check(opened);
        const OpenKey held(service_, key);
        return readValue(key, valueName).has_value();
    }

    void remove(const Options& options)
    {
        expectPositional(options, 1);
        const KeyName name = parseKey(options.positional[0]);
        checkValueName(options.valueName);
        // Questions are asked only about what is there, and before the edit.
        {
            const OpenKey key(service_, open(Key::CurrentUser, name.path, reg::kRead));
            if (options.valueName && !readValue(key.key(), *options.valueName))
                throw Failure{kNotFound};
        }
        if (options.valueName) {
            const std::string shown = shownValue(*options.valueName);
            if (!confirm("Delete the registry value " + shown, options.force,
                         "Deleting the value " + shown + " needs confirmation; add /f to delete it without asking."))
                throw Failure{"Nothing was deleted."};
            change([&](HiveEdit& edit) {
                edit.useKey(name.path, false);
                if (!edit.deleteValue(*options.valueName))
                    throw Failure{kNotFound};
            });
        } else if (options.allValues) {
            if (!confirm("Delete all values under the registry key " + name.shown, options.force,
                         "Deleting the values of " + name.shown +
                             " needs confirmation; add /f to delete them without asking."))
                throw Failure{"Nothing was deleted."};
            change([&](HiveEdit& edit) {
                edit.useKey(name.path, false);
                for (const RegValue& value : keyValues(service_, edit.currentKey()))
                    edit.deleteValue(value.Name);
            });
        } else {
            if (name.path.empty())
                throw Failure{"Invalid key name: HKEY_CURRENT_USER itself cannot be deleted."};
            if (!confirm("Permanently delete the registry key " + name.shown, options.force,
                         "Deleting " + name.shown + " needs confirmation; add /f to delete it without asking."))
                throw Failure{"Nothing was deleted."};
            change([&](HiveEdit& edit) {
                if (!edit.deleteTree(name.path))
                    throw Failure{kNotFound};
            });
        }
        console_.Out << kDone << "\n";
    }

    void collect(Key top, const std::string& path, RegFile& file)
    {
        walkTree(top, path, true, [&](Key key, const std::string& keyPath, const std::vector<std::string>&) {
            file.Keys.push_back({keyPath, false, values(key, std::string(kRootName) + "\\" + keyPath)});
        });
    }

    void exportTree(const Options& options)
    {
        expectPositional(options, 2);
        const KeyName name = parseKey(options.positional[0]);
        const std::string& target = options.positional[1];
        RegFile file;
        {
            const reg::BatchScope snapshot(service_, reg::BatchMode::Read);
            const OpenKey key(service_, open(Key::CurrentUser, name.path, reg::kRead));
            collect(key.key(), name.path, file);
        }
        // A key that import would refuse, or that the format cannot carry,
        // is refused before the question and before the file is touched.
        const auto refuse = [](const std::string& path, const std::string& why) {
            return Failure{"Cannot export HKEY_CURRENT_USER\\" + forMessage(path, reg::kMaxKeyPathLength) + ": " + why +
                           ". Nothing was written."};
        };
        for (const RegKeyBlock& block : file.Keys) {
            if (const std::string problem = keyPathProblem(block.Path); !problem.empty())
                throw refuse(block.Path, problem + ", so it could not be imported again");
        }
        std::string text;
        try {
            text = WriteRegFile(file);
        } catch (const RegWriteError& error) {
            throw refuse(error.Path(), error.what());
        }
        const auto cannot = [&](const std::string& why) {
            return Failure{"Cannot write \"" + target + "\": " + why + "."};
        };
        FileTarget where;
        try {
            where = resolveTarget(target);
        } catch (const FileWriteError& error) {
            throw cannot(error.what());
        }
        if (writesOverTheHive(where))
            throw cannot("it is the registry's own file, which the export would destroy. Nothing was written");
        // Through the tool's own output, so that no question and no message
        // lands among the exported bytes, and a redirection's file gets them
        // from where it stands, as it would get any output.
        if (isStandardOutput(where)) {
            console_.Out << text << std::flush;
            checkOutput();
            done_ = kFileWritten;
            console_.Err << kDone << "\n";
            return;
        }
        if (where.kind != FileTarget::Kind::Missing &&
            !confirm("File " + target + " already exists. Overwrite", options.overwrite,
                     "File " + target + " already exists; add /y to overwrite it without asking."))
            throw Failure{"The file was left as it was."};
        try {
            writeWholeFile(where, text);
        } catch (const FileWriteError& error) {
            // A device or a pipe may have taken part of it; a file has not,
            // or has taken the whole of it but may lose it in a crash.
            const char* kept = error.replaced()                          ? ". The new content is in place, but a crash "
                                                                           "may yet undo it"
                               : where.kind == FileTarget::Kind::Regular ? ". The file was left as it was"
                               : where.kind == FileTarget::Kind::Missing ? ". Nothing was written"
                                                                         : "";
            throw cannot(error.what() + std::string(kept));
        }
        done_ = kFileWritten;
        console_.Out << kDone << "\n";
    }

    // Whether the target is the file the tool's output already goes to,
    // however it is named: /dev/stdout, /proc/self/fd/1, or the file or
    // pipe a shell redirected the output to.
    bool isStandardOutput(const FileTarget& target) const
    {
        if (console_.OutFd < 0 || target.kind == FileTarget::Kind::Missing)
            return false;
        struct stat out {};
        struct stat named {};
        return ::fstat(console_.OutFd, &out) == 0 && ::stat(target.path.c_str(), &named) == 0 &&
               out.st_dev == named.st_dev && out.st_ino == named.st_ino;
    }

    // Whether the file is the hive the service keeps the store in, or one of
    // the files SQLite keeps beside it while it writes, there now or not.
    bool writesOverTheHive(const FileTarget& target) const
    {
        const auto* hive = dynamic_cast<const reg::SqliteHive*>(&service_);
        if (!hive)
            return false;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            try {
                if (sameFile(target, resolveTarget(hive->path() + suffix)))
                    return true;
            } catch (const FileWriteError&) {
                // Links round in a ring name no file, and no export can land there.
            }
        }
        return false;
    }

    void importFile(const Options& options)
    {
        expectPositional(options, 1);
        const std::string& source = options.positional[0];
        const std::string bytes = readImportFile(source);
        const auto refuse = [&](int line, const std::string& why) {
            return Failure{source + (line ? ", line " + std::to_string(line) : "") + ": " + why +
                           ". Nothing was imported."};
        };
        RegFile file;
        try {
            file = ParseRegFile(bytes);
        } catch (const RegFileError& error) {
            throw refuse(error.Line(), error.what());
        }
        // The whole file is checked before anything changes, against what
        // the store would refuse, so that a block it refuses cannot come
        // after others that it took. A block that names the root would
        // delete everything beneath it, which the delete command refuses too.
        for (const RegKeyBlock& block : file.Keys) {
            if (block.Remove && block.Path.find_first_not_of('\\') == std::string::npos)
                throw refuse(block.Line, "HKEY_CURRENT_USER itself cannot be deleted");
            if (const std::string problem = keyPathProblem(block.Path); !problem.empty())
                throw refuse(block.Line, problem);
            for (const RegValue& value : block.Values) {
                if (const std::string problem = valueNameProblem(value.Name); !problem.empty())
                    throw refuse(value.Line, problem);
            }
        }
        // One edit for the whole file: other programs see all of it or none,
        // and a change the store still refuses takes back those before it.
        int line = 0;
        try {
            HiveEdit edit(service_);
            for (const RegKeyBlock& block : file.Keys) {
                line = block.Line;
                if (block.Remove) {
                    edit.deleteTree(block.Path);
                    continue;
                }
                edit.useKey(block.Path, true);
                for (const RegValue& value : block.Values) {
                    line = value.Line;
                    if (value.Remove)
                        edit.deleteValue(value.Name);
                    else
                        edit.setValue(value.Name, value.Type, value.Data);
                }
            }
            line = 0;
            edit.commit();
            done_ = kChangeMade;
        } catch (const EditError& error) {
            throw refuse(line, error.what());
        }
        console_.Out << kDone << "\n";
    }

    // What to say has been done should the output then be lost.
    static constexpr const char* kChangeMade = "The change was made";
    static constexpr const char* kFileWritten = "The file was written";

    reg::Service& service_;
    Console console_;
    std::string done_;  // what the command has done, once it has
};

}  // namespace

int RunRegTool(const std::vector<std::string>& args, reg::Service& service, Console console)
{
    return Tool(service, console).run(args);
}

}  // namespace regtool
