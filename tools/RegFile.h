#pragma once

// The platform's registry export format: the text that its registry editor
// and console tool write and read, in the current version ("Windows Registry
// Editor Version 5.00", UTF-16LE) and the older one ("REGEDIT4", narrow).

#include "registry/RegistryTypes.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace regtool {

// The largest registry file the tool writes or reads: an export larger than
// import takes would be a file that cannot be read back. An export of the
// program's whole tree is a few kilobytes, and a hive thousands of times
// larger still fits; the reader keeps a few copies of the text while it
// works, so a file this size needs up to half a gigabyte, and nothing larger
// is ever read into memory.
inline constexpr std::size_t kMaxRegFileBytes = std::size_t{64} << 20;

// A value as the hive keeps it: the narrow bytes of the narrow calls.
struct RegValue {
    std::string Name;  // empty: the key's default value
    reg::Type Type = reg::Type::String;
    std::string Data;
    bool Remove = false;  // "name"=- : delete the value
    int Line = 0;
};

// A key block: a path beneath HKEY_CURRENT_USER and the values to set in it.
struct RegKeyBlock {
    std::string Path;
    bool Remove = false;  // [-key] : delete the key with everything beneath it
    std::vector<RegValue> Values;
    int Line = 0;
};

struct RegFile {
    std::vector<RegKeyBlock> Keys;
};

// Why a file could not be read, and at which line (0 for the file as a whole).
class RegFileError : public std::runtime_error {
public:
    RegFileError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// Why a tree could not be written: a key holds a name or text that the
// format cannot carry so that it reads back as it is.
class RegWriteError : public std::runtime_error {
public:
    RegWriteError(std::string path, const std::string& what) : std::runtime_error(what), path_(std::move(path)) {}
    // The key's path beneath HKEY_CURRENT_USER.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A version 5 export as the platform's tool writes it: UTF-16LE with a
// byte-order mark, CRLF line ends, hex lists wrapped at 80 columns, and a
// line break after every line, the last one too. What it writes,
// ParseRegFile reads back exactly; a key that could not be written so, or
// a file that would be larger than maxBytes, raises RegWriteError (naming
// the key at which the file grew too large).
std::string WriteRegFile(const RegFile& file, std::size_t maxBytes = kMaxRegFileBytes);

// Reads either version, in UTF-16LE (with its byte-order mark) or UTF-8;
// a narrow file's names and text are taken as the bytes they are, and a
// UTF-16 surrogate without its pair is refused. Only keys beneath
// HKEY_CURRENT_USER (or HKCU) are accepted. A file that ends as a file cut
// short does is refused: in half a UTF-16 character, after a hex line that
// says it goes on, or within a value's line (no line break after it), where
// a cut would leave a shorter value that still reads. Throws RegFileError
// for the first thing that is wrong; nothing is half-read.
RegFile ParseRegFile(const std::string& bytes);

}  // namespace regtool
