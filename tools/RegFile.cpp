#include "tools/RegFile.h"

#include "registry/NameFold.h"
#include "tools/KeyPath.h"
#include "tools/TextCodec.h"
#include "tools/ValueText.h"

#include <cstdio>
#include <cstdint>
#include <optional>

namespace regtool {

namespace {

constexpr const char* kVersion5 = "Windows Registry Editor Version 5.00";
constexpr const char* kVersion4 = "REGEDIT4";
constexpr std::size_t kLineWidth = 80;

bool isText(reg::Type type)
{
    return type == reg::Type::String || type == reg::Type::ExpandString || type == reg::Type::MultiString;
}

// Quotes text as the format does, escaping what would end the string or the
// line, so that what is written reads back as it was.
std::string quote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out + "\"";
}

// A text value that the quoted form says exactly: its text and one NUL.
bool quotable(const RegValue& value)
{
    return value.Type == reg::Type::String && !value.Data.empty() && value.Data.back() == '\0' &&
           value.Data.find('\0') == value.Data.size() - 1;
}

void appendHex(std::string& out, const std::string& prefix, const std::string& bytes)
{
    std::string line = prefix;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
        const bool last = i + 1 == bytes.size();
        const std::string item = std::string(digits) + (last ? "" : ",");
        if (line.size() + item.size() > kLineWidth - 3 && !last) {
            out += line + item + "\\\r\n";
            line = "  ";
            continue;
        }
        line += item;
    }
    out += line + "\r\n";
}

std::string formatValue(const std::string& path, const RegValue& value)
{
    // The file is UTF-16 text: bytes that are not UTF-8 have no characters
    // to be written as, and would come back as other bytes.
    if (!isUtf8(value.Name))
        throw RegWriteError(path, "the name of its value \"" + forMessage(value.Name) +
                                      "\" holds bytes that are not UTF-8 text, which the export format cannot carry");
    const std::string name = value.Name.empty() ? "@" : quote(value.Name);
    if (value.Remove)
        return name + "=-\r\n";
    if (isText(value.Type) && !isUtf8(value.Data))
        throw RegWriteError(path, "the text of its value \"" + forMessage(value.Name) +
                                      "\" holds bytes that are not UTF-8, which the export format cannot carry");
    if (quotable(value))
        return name + "=" + quote(value.Data.substr(0, value.Data.size() - 1)) + "\r\n";
    if (value.Type == reg::Type::DWord && value.Data.size() == 4) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(reg::fromLittleEndian(value.Data)));
        return name + "=dword:" + digits + "\r\n";
    }
    std::string out;
    if (value.Type == reg::Type::Binary) {
        appendHex(out, name + "=hex:", value.Data);
    } else {
        char type[16];
        std::snprintf(type, sizeof type, "%x", static_cast<unsigned>(value.Type));
        appendHex(out, name + "=hex(" + type + "):", isText(value.Type) ? toUtf16le(value.Data) : value.Data);
    }
    return out;
}

// A limit of bytes as a person says it.
std::string sizeText(std::size_t bytes)
{
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string trimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string trimLeft(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

// The file's text; `wide` tells whether it was UTF-16.
std::string decode(const std::string& bytes, bool& wide)
{
    wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (wide)
        return fromUtf16le(bytes.substr(2));
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    return bytes;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Reads a quoted string starting at text[at] (the opening quote); returns the
// unescaped text and leaves `at` past the closing quote.
std::string unquote(const std::string& text, std::size_t& at, int line)
{
    std::string out;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return out;
        }
        if (c == '\\' && at + 1 < text.size()) {
            const char next = text[++at];
            if (next == 'n')
                out += '\n';
            else if (next == 'r')
                out += '\r';
            else if (next == '0')
                out += '\0';
            else
                out += next;
            continue;
        }
        out += c;
    }
    throw RegFileError(line, "a quoted string is not closed");
}

std::string parseHexList(const std::string& list, int line)
{
    std::string bytes;
    if (trimLeft(trimRight(list)).empty())
        return bytes;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = list.find(',', at);
        const std::string item = trimLeft(trimRight(list.substr(at, end == std::string::npos ? end : end - at)));
        if (item.empty() || item.size() > 2 || !onlyHexDigits(item))
            throw RegFileError(line, "bad hex data \"" + forMessage(item) + "\"");
        bytes += static_cast<char>(std::stoi(item, nullptr, 16));
        if (end == std::string::npos)
            return bytes;
        at = end + 1;
    }
}

RegValue parseValue(const std::string& text, int line, bool version5)
{
    RegValue value;
    value.Line = line;
    std::size_t at = 0;
    if (text[0] == '@') {
        at = 1;
    } else {
        value.Name = unquote(text, at, line);
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at >= text.size() || text[at] != '=')
        throw RegFileError(line, "'=' expected after the value's name");
    const std::string written = trimLeft(trimRight(text.substr(at + 1)));

    if (written == "-") {
        value.Remove = true;
        return value;
    }
    if (!written.empty() && written[0] == '"') {
        std::size_t end = 0;
        value.Type = reg::Type::String;
        value.Data = unquote(written, end, line) + '\0';
        if (!trimLeft(written.substr(end)).empty())
            throw RegFileError(line, "unexpected text after a quoted string");
        return value;
    }
    if (startsWithNoCase(written, "dword:")) {
        const std::string digits = written.substr(6);
        if (digits.empty() || digits.size() > 8 || !onlyHexDigits(digits))
            throw RegFileError(line, "bad dword data \"" + forMessage(digits) + "\"");
        const auto word = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        value.Type = reg::Type::DWord;
        value.Data = reg::littleEndianBytes(word, 4);
        return value;
    }
    if (startsWithNoCase(written, "hex:")) {
        value.Type = reg::Type::Binary;
        value.Data = parseHexList(written.substr(4), line);
        return value;
    }
    if (startsWithNoCase(written, "hex(")) {
        const auto close = written.find("):");
        const std::string digits = close == std::string::npos ? "" : written.substr(4, close - 4);
        if (digits.empty() || digits.size() > 8 || !onlyHexDigits(digits))
            throw RegFileError(line, "unknown value type \"" + forMessage(written.substr(0, written.find(':'))) + "\"");
        value.Type = static_cast<reg::Type>(std::stoul(digits, nullptr, 16));
        std::string bytes = parseHexList(written.substr(close + 2), line);
        if (version5 && isText(value.Type)) {
            if (bytes.size() % 2 != 0)
                throw RegFileError(line, "text data of an odd number of bytes");
            bytes = fromUtf16le(bytes);
            if (!isUtf8(bytes))
                throw RegFileError(line,
                                   "the text data hold a UTF-16 surrogate without its pair, which UTF-8 cannot hold");
        }
        value.Data = bytes;
        return value;
    }
    throw RegFileError(line, "unknown value type \"" + forMessage(written.substr(0, written.find(':'))) + "\"");
}

}  // namespace

std::string WriteRegFile(const RegFile& file, std::size_t maxBytes)
{
    std::string text = std::string(kVersion5) + "\r\n\r\n";
    // The file's size as it grows, in bytes of UTF-16 with the byte-order
    // mark, so that a tree too large is refused before it is all built.
    std::size_t size = 2 + 2 * reg::utf16Length(text);
    std::size_t counted = text.size();
    const auto count = [&](const std::string& path) {
        size += 2 * reg::utf16Length(std::string_view(text).substr(counted));
        counted = text.size();
        if (size > maxBytes)
            throw RegWriteError(path, "the file would be larger than " + sizeText(maxBytes) +
                                          ", the most a registry file may hold, so it could not be imported again");
    };
    for (const RegKeyBlock& key : file.Keys) {
        // The format has no escape in a key line: a line break there would
        // end it, and the text after it would be read as lines of its own.
        if (key.Path.find_first_of("\r\n") != std::string::npos)
            throw RegWriteError(key.Path,
                                "its path holds a line break, which a key line of the export format cannot hold");
        if (!isUtf8(key.Path))
            throw RegWriteError(key.Path,
                                "its path holds bytes that are not UTF-8 text, which the export format cannot carry");
        if (key.Remove && !key.Values.empty())
            throw RegWriteError(key.Path, "a key to delete cannot have values to set");
        text += "[" + std::string(key.Remove ? "-" : "") + kRootName +
                (key.Path.empty() ? "" : "\\" + key.Path) + "]\r\n";
        count(key.Path);
        for (const RegValue& value : key.Values) {
            text += formatValue(key.Path, value);
            count(key.Path);
        }
        text += "\r\n";
    }
    count(file.Keys.empty() ? std::string() : file.Keys.back().Path);
    return "\xFF\xFE" + toUtf16le(text);
}

RegFile ParseRegFile(const std::string& bytes)
{
    bool wide = false;
    const std::string decoded = decode(bytes, wide);
    if (wide && bytes.size() % 2 != 0)
        throw RegFileError(0, "the file ends in half a UTF-16 character, as a file cut short does");
    // A file cut short within a value's line still reads, as a shorter
    // value: "hex:01,02,0" for "hex:01,02,03", "dword:0000004" for
    // "dword:00000040". The line break that ends every whole line is what
    // tells them apart. Key lines, strings and names that are cut are
    // refused by their syntax, and the line break after a comment or a key
    // line carries nothing, so a hand-written file may end without one there.
    const bool endsWithLineBreak = !decoded.empty() && (decoded.back() == '\n' || decoded.back() == '\r');
    const std::vector<std::string> lines = splitLines(decoded);
    // What came from UTF-16 is UTF-8 but where a surrogate lacked its pair:
    // no narrow name or text can hold one, so the file is refused there
    // rather than read as other characters.
    for (std::size_t i = 0; wide && i < lines.size(); ++i) {
        if (!isUtf8(lines[i]))
            throw RegFileError(static_cast<int>(i + 1), "a UTF-16 surrogate without its pair, which UTF-8 cannot hold");
    }
    std::size_t index = 0;
    while (index < lines.size() && trimRight(lines[index]).empty())
        ++index;
    if (index >= lines.size())
        throw RegFileError(0, "the file is empty");
    const std::string header = trimRight(lines[index]);
    const bool version5 = header == kVersion5;
    if (!version5 && header != kVersion4)
        throw RegFileError(static_cast<int>(index + 1),
                           "not a registry file: the first line is \"" + forMessage(header) + "\"");

    RegFile file;
    for (++index; index < lines.size(); ++index) {
        const int line = static_cast<int>(index + 1);
        const std::string text = trimLeft(trimRight(lines[index]));
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            if (text.back() != ']')
                throw RegFileError(line, "a key line must end with ']'");
            RegKeyBlock key;
            key.Line = line;
            std::string inner = text.substr(1, text.size() - 2);
            if (!inner.empty() && inner[0] == '-') {
                key.Remove = true;
                inner.erase(0, 1);
            }
            const std::optional<std::string> path = pathBeneathRoot(inner);
            if (!path)
                throw RegFileError(line, "only keys beneath HKEY_CURRENT_USER can be imported");
            key.Path = *path;
            file.Keys.push_back(key);
            continue;
        }
        if (text[0] != '"' && text[0] != '@')
            throw RegFileError(line, "a value line must begin with a quoted name or @");
        if (file.Keys.empty() || file.Keys.back().Remove)
            throw RegFileError(line, "a value outside a key");
        // A hex list may go on over lines that end in a backslash. The name
        // may hold '=' itself, so the data begin after the name's end.
        std::string joined = text;
        std::size_t nameEnd = 1;
        if (text[0] == '"') {
            nameEnd = 0;
            unquote(text, nameEnd, line);
        }
        const auto equals = joined.find('=', nameEnd);
        const bool hex = equals != std::string::npos && startsWithNoCase(trimLeft(joined.substr(equals + 1)), "hex");
        while (hex && !joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            if (++index >= lines.size() || trimRight(lines[index]).empty())
                throw RegFileError(line, "the value is cut short: its continued line is missing");
            joined += trimLeft(trimRight(lines[index]));
        }
        if (index + 1 == lines.size() && !endsWithLineBreak)
            throw RegFileError(line,
                               "the file ends within this value's line, with no line break after it, "
                               "as a file cut short does; a whole file ends the line with one");
        file.Keys.back().Values.push_back(parseValue(joined, line, version5));
    }
    return file;
}

}  // namespace regtool
