#pragma once

#include "registry/RegistryService.h"

#include <cstddef>
#include <memory>
#include <string>

namespace reg {

// The registry service on one SQLite database file.
//
// Every call is atomic, and a finished call outside a batch is on disk before
// it returns, so a killed program never leaves a half-done call or a damaged
// file behind. Other processes may use the same file at once: a lock held by
// another process is waited for up to a bound, then the call answers Busy.
// The file uses SQLite's rollback journal rather than write-ahead logging:
// the SQLite of Debian 12 has a race in resetting the write-ahead log that can
// corrupt a database written by two processes, and the rollback journal also
// makes every read batch see the latest committed state. A file another
// program has put in write-ahead-log mode is put back at the next call; while
// that program keeps it open so, calls wait for it and then answer Busy.
//
// A file that is not a usable hive (not SQLite, another program's database,
// a folder, unreadable, holding anything the hive does not make, such as a
// trigger, a view or another table, or one whose root hangs beneath a key)
// makes every call answer a result code; it is never written, replaced or
// deleted. The tables are checked when the file is first used and whenever
// another program has changed them. Key rows damaged by another program are
// found where a call meets them, so that no call costs more for the size of
// the rest of the hive: a call that meets a name that cannot be opened as
// that one key (such as "") answers BadDatabase, and from then until another
// program changes the file nothing is written to it. Keys that hang beneath
// no key, or beneath each other in a ring, cannot be reached from the root,
// and no call ever meets them. No statement runs longer than ten seconds: one
// that would is stopped, and its call answers BadDatabase.
class SqliteHive final : public Service {
public:
    // A private hive in memory that lives as long as the object.
    static constexpr const char* kInMemory = ":memory:";

    // How long a call waits for another process's lock before it answers Busy.
    static constexpr int kBusyTimeoutMs = 2000;

    // Nothing is touched until the first call. Then the path's folders are
    // made (0700) where missing, and a missing file is made (0600) with an
    // empty hive in it.
    explicit SqliteHive(std::string path);
    ~SqliteHive() override;
    SqliteHive(const SqliteHive&) = delete;
    SqliteHive& operator=(const SqliteHive&) = delete;

    const std::string& path() const;

    // Handles open now, the predefined root not counted.
    std::size_t openHandleCount() const;

    // The steps SQLite's virtual machine has taken in the hive's statements
    // so far: a measure of a call's work that, unlike its time, does not
    // depend on the machine.
    std::uint64_t statementSteps() const;

    Result createKey(Key parent, std::string_view subKey, Access access, Key* result,
                     Disposition* disposition) override;
    Result openKey(Key parent, std::string_view subKey, Access access, Key* result) override;
    Result closeKey(Key key) override;
    Result deleteKey(Key parent, std::string_view subKey) override;
    Result setValue(Key key, std::string_view name, Type type, const void* data,
                    std::uint32_t size) override;
    Result queryValue(Key key, std::string_view name, Type* type, void* data,
                      std::uint32_t* size) override;
    Result deleteValue(Key key, std::string_view name) override;
    Result enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen) override;
    Result enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen, Type* type,
                     void* data, std::uint32_t* dataSize) override;
    Result queryInfoKey(Key key, KeyInfo* info) override;
    // A batch is one SQLite transaction, and a batch inside it a savepoint
    // of it; abandoning one rolls it back.
    Result beginBatch(BatchMode mode) override;
    Result endBatch() override;
    Result abandonBatch() override;
    void limitWaits(std::optional<std::chrono::steady_clock::time_point> until) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace reg
