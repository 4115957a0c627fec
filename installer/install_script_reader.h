#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Ruvinda's reading of InstSkript.txt. White space never reaches the reader: every character read
// skips it first, so only braces structure the script, and section names and entries lose their blanks.
class InstallScriptReader {
public:
    // Stores the path; true when the script can be opened. Leaves nothing open.
    bool Probe(std::string_view scriptPath);
    // Reads the script anew and stops just after the opening brace of the first section `name`
    // (exact comparison) that does not stand inside another brace group.
    bool FindSection(std::string_view name);
    // The same search in a script already in memory.
    bool FindSectionInText(std::string scriptText, std::string_view name);
    // The text inside the next top-level brace group of the section, nested braces kept. False after
    // the last entry, and for an entry cut off by the end of the script.
    bool ReadEntry(std::string& out);
    void Close();

    // The largest script read; a bigger one counts as unreadable.
    static constexpr std::size_t maxScriptBytes = std::size_t{64} << 20;

private:
    // The open script as a stream of characters with white space skipped before every read.
    class CharStream {
    public:
        explicit CharStream(std::string text) : text_(std::move(text)) {}
        std::optional<char> Get();
        std::optional<char> Peek();
        bool AtEnd();

    private:
        void SkipWhiteSpace();
        std::string text_;
        std::size_t pos_ = 0;
    };

    std::string ReadToken();
    bool SkipBlock();
    std::string ReadWord();

    std::optional<CharStream> input_;
    std::string scriptPath_;
};
