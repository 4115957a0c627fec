/*
 * Converts an install journal to text and back. The record functions each produce one complete
 * line, so lines can be written singly; JournalText joins them for a whole journal. ParseJournal
 * checks the three header lines, then looks up a reader for each further line by its first field.
 * The readers take fields through FieldReader in the same order the record functions write them,
 * so both sides must change together. One malformed complete line rejects the whole journal.
 */
#include "installer/journal_format.h"

#include <charconv>

namespace {

// Compared as a whole line, tab included, so changing it makes existing journals unreadable.
constexpr std::string_view magic = "Ruvinda-Journal\t1";
constexpr char hexDigits[] = "0123456789ABCDEF";

// Keeps tabs and line feeds out of the fields, where they would split a record. A tab becomes
// "%09" and "50%" becomes "50%25"; bytes from 0x80 up, such as UTF-8 letters, pass unchanged.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative, pass the test
        // below and index hexDigits out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// The leading sign tells a missing text from an empty one: none is "-", empty is "+", and the text
// "-" itself is "+-".
std::string optionalText(const std::optional<std::string>& text) {
    if (!text)
        return "-";
    std::string out(1, '+');
    out += escape(*text);
    return out;
}

// Puts a tab before each field, so record("made", "3", "77") gives made, 3 and 77 split by tabs
// and closed by a line feed. Nothing is escaped here: callers must pass free text through escape
// first.
template <typename... Fields>
std::string record(std::string_view kind, const Fields&... fields) {
    std::string line(kind);
    ((line += '\t', line += fields), ...);
    line += '\n';
    return line;
}

// Reads the fields of one line in turn; any field missing or malformed fails the whole line.
class FieldReader {
public:
    // Keeps a view, so the line's text must outlive the reader.
    explicit FieldReader(std::string_view line) : rest_(line) {}

    // An empty field differs from a missing one: a line of "a" and a tab gives "a", then an empty
    // field, then nothing.
    std::optional<std::string_view> raw() {
        if (done_)
            return std::nullopt;
        const std::size_t tab = rest_.find('\t');
        const std::string_view field = rest_.substr(0, tab);
        if (tab == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(tab + 1);
        return field;
    }
    // Becomes true once the last field has been taken, which lets ParseJournal reject lines with
    // surplus fields.
    bool atEnd() const { return done_; }

    // Undoes escape. A '%' without two hex digits behind it fails the field.
    std::optional<std::string> text() {
        const auto field = raw();
        if (!field)
            return std::nullopt;
        std::string out;
        out.reserve(field->size());
        for (std::size_t i = 0; i < field->size(); ++i) {
            if ((*field)[i] != '%') {
                out += (*field)[i];
                continue;
            }
            // Counts the '%' itself: with fewer than three characters left, reading two digits
            // would run past the field.
            if (field->size() - i < 3)
                return std::nullopt;
            unsigned value = 0;
            const char* first = field->data() + i + 1;
            // Both digits must be used up, so "%4g" fails. "%0A" gives 10, a line feed; lower-case
            // digits are accepted too.
            if (std::from_chars(first, first + 2, value, 16).ptr != first + 2)
                return std::nullopt;
            out += static_cast<char>(value);
            i += 2;
        }
        return out;
    }

    // The whole field must be one decimal number within the range of Number: "12x" fails, and so
    // does 4294967296 for a 32-bit field. A minus sign passes only for signed types.
    template <typename Number>
    std::optional<Number> number() {
        const auto field = raw();
        Number value{};
        if (!field || field->empty())
            return std::nullopt;
        const char* end = field->data() + field->size();
        const auto parsed = std::from_chars(field->data(), end, value);
        if (parsed.ec != std::errc{} || parsed.ptr != end)
            return std::nullopt;
        return value;
    }

    std::optional<bool> flag() {
        const auto field = raw();
        // Comparing a missing field with a literal gives false, so the dereference below happens
        // only when there is a value.
        if (field == "0" || field == "1")
            return *field == "1";
        return std::nullopt;
    }

    // The outer optional is empty when the field is missing or malformed, the inner one when the
    // field says "-".
    std::optional<std::optional<std::string>> optionalText() {
        const auto field = raw();
        if (!field || field->empty())
            return std::nullopt;
        if (*field == "-")
            return std::optional<std::string>{};
        if ((*field)[0] != '+')
            return std::nullopt;
        // raw has already cut the field at its tab, so the inner reader sees a single field. For
        // "+" alone that field is empty and yields an empty text.
        FieldReader inner(field->substr(1));
        if (auto text = inner.text())
            return std::optional<std::string>(std::move(*text));
        return std::nullopt;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

bool readDirectory(FieldReader& in, Journal& journal) {
    auto path = in.text();
    if (!path)
        return false;
    journal.directories.push_back(std::move(*path));
    return true;
}

// Separate statements fix the order in which the fields are consumed. The identity stays unset
// until a "made" record supplies it.
bool readFile(FieldReader& in, Journal& journal) {
    const auto number = in.number<std::uint32_t>();
    auto path = in.text();
    const auto existed = in.flag();
    const auto readOnly = in.flag();
    const auto size = in.number<std::uint64_t>();
    const auto time = in.number<std::uint64_t>();
    if (!number || !path || !existed || !readOnly || !size || !time)
        return false;
    journal.files.push_back({*number, std::move(*path), *existed, *readOnly, {*size, *time}, std::nullopt});
    return true;
}

bool readMade(FieldReader& in, Journal& journal) {
    const auto number = in.number<std::uint32_t>();
    const auto identity = in.number<std::uint64_t>();
    if (!number || !identity)
        return false;
    // Searches from the back, so the latest file record with this number is the one filled in. A
    // number without an earlier file record, or a second identity for the same file, rejects the
    // journal.
    for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
        if (file->number == *number) {
            if (file->identity)
                return false;
            file->identity = *identity;
            return true;
        }
    }
    return false;
}

bool readEntry(FieldReader& in, Journal& journal) {
    const auto id = in.number<int>();
    auto before = in.optionalText();
    auto after = in.optionalText();
    if (!id || !before || !after)
        return false;
    journal.entries.push_back({*id, std::move(*before), std::move(*after)});
    return true;
}

bool readTextureList(FieldReader& in, Journal& journal) {
    auto path = in.text();
    const auto oldSize = in.number<std::uint64_t>();
    const auto oldHash = in.number<std::uint64_t>();
    const auto newSize = in.number<std::uint64_t>();
    const auto newHash = in.number<std::uint64_t>();
    // The last condition allows only one list record in a journal.
    if (!path || !oldSize || !oldHash || !newSize || !newHash || journal.textureList)
        return false;
    journal.textureList = JournalTextureList{std::move(*path), *oldSize, *oldHash, *newSize, *newHash};
    return true;
}

struct RecordReader {
    std::string_view kind;
    bool (*read)(FieldReader&, Journal&);
};

// The names must match the first fields the record functions write. A new kind of record needs a
// writer, a reader and a row here.
constexpr RecordReader recordReaders[] = {
    {"dir", readDirectory},
    {"file", readFile},
    {"made", readMade},
    {"entry", readEntry},
    {"list", readTextureList},
};

// The complete lines of the text; a last line without its line feed is left out.
std::vector<std::string_view> completeLines(std::string_view text) {
    // The text "a", line feed, "b", line feed, "c" gives "a" and "b". The views point into the
    // caller's text, so it has to stay alive while they are used.
    std::vector<std::string_view> lines;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

// These three lines must open a journal in this order; ParseJournal accepts no other.
std::string JournalHeader(std::string_view model, std::int64_t time) {
    return std::string(magic) + "\n" + record("model", escape(model)) + record("time", std::to_string(time));
}

std::string DirectoryRecord(std::string_view path) { return record("dir", escape(path)); }

std::string FileRecord(const JournalFile& file) {
    return record("file", std::to_string(file.number), escape(file.path), file.existed ? "1" : "0",
                  file.readOnly ? "1" : "0", std::to_string(file.installed.size),
                  std::to_string(file.installed.lastWrite));
}

std::string MadeRecord(std::uint32_t number, std::uint64_t identity) {
    return record("made", std::to_string(number), std::to_string(identity));
}

std::string EntryRecord(const TextureChange& change) {
    return record("entry", std::to_string(change.id), optionalText(change.before), optionalText(change.after));
}

std::string TextureListRecord(const JournalTextureList& list) {
    return record("list", escape(list.path), std::to_string(list.oldSize), std::to_string(list.oldHash),
                  std::to_string(list.newSize), std::to_string(list.newHash));
}

// Groups the records by kind. The parser takes them in any order after the header, except that a
// "made" line must follow its file line, which is why the two are written as a pair.
std::string JournalText(const Journal& journal) {
    std::string text = JournalHeader(journal.model, journal.time);
    for (const std::string& dir : journal.directories)
        text += DirectoryRecord(dir);
    for (const JournalFile& file : journal.files) {
        text += FileRecord(file);
        if (file.identity)
            text += MadeRecord(file.number, *file.identity);
    }
    for (const TextureChange& change : journal.entries)
        text += EntryRecord(change);
    if (journal.textureList)
        text += TextureListRecord(*journal.textureList);
    return text;
}

std::optional<Journal> ParseJournal(std::string_view text) {
    const std::vector<std::string_view> lines = completeLines(text);
    if (lines.size() < 3 || lines[0] != magic)
        return std::nullopt;
    Journal journal;
    // Each reader moves forward with every call, so the kind has to be taken before the value, and
    // atEnd asked last.
    FieldReader model(lines[1]), time(lines[2]);
    const auto modelKind = model.raw();
    auto modelText = model.text();
    const auto timeKind = time.raw();
    const auto seconds = time.number<std::int64_t>();
    if (modelKind != "model" || !modelText || !model.atEnd() || timeKind != "time" || !seconds || !time.atEnd())
        return std::nullopt;
    journal.model = std::move(*modelText);
    journal.time = *seconds;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        FieldReader in(lines[i]);
        // An empty line yields an empty kind, which matches no reader and so rejects the journal.
        const auto kind = in.raw();
        const RecordReader* reader = nullptr;
        for (const RecordReader& r : recordReaders)
            if (r.kind == kind)
                reader = &r;
        // The order matters: the null check guards the call, and atEnd means something only after
        // the reader has taken its fields.
        if (!reader || !reader->read(in, journal) || !in.atEnd())
            return std::nullopt;
    }
    return journal;
}

// The multiplication is meant to wrap modulo 2^64. Empty input returns the start value unchanged.
std::uint64_t ContentHash(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // The cast keeps the hash the same whether char is signed or not; stored hashes must still
        // match when they are compared later.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}
