#pragma once
#include "editor/model/growable_array.h"
#include "editor/model/text_lines.h"
#include "editor/model/texture_table.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct FileInstallEntry {
    std::string source; // in the model directory
    std::string target; // relative to the simulator's directory
};

// Reads the tokens and texture blocks of an install script line by line, as lines of at most 999
// characters. A token or block handed out stays valid until the next call.
class InstallScriptLexer {
public:
    explicit InstallScriptLexer(std::span<const std::uint8_t> text) : lines_(text, maxLineChars) {}

    // "{", "}", ">>" or a word; an empty token at a character that starts none of these, which is
    // not consumed. None at the end of the text.
    std::optional<std::string_view> nextToken();
    // The text of one texture block "... { ... }" within the current line; none when the line ends
    // first or nothing follows the closing brace.
    std::optional<std::string_view> nextBlock();

    static constexpr std::size_t maxLineChars = 999;

private:
    // Skips white space and empty lines; false at the end of the text.
    bool skipToContent();

    TextLines lines_;
    std::string line_;
    std::size_t position_ = 0;
    std::string token_;
};

// Lackora's reading of a model's install script InstSkript.txt: the file entries of
// "Dateinstallation" and the texture entries of "Texturskript".
class InstallScript {
public:
    // Reads "instskript.txt" in the current directory, or path. False when the file cannot be opened
    // (after a warning) or on a syntax error; the entries read before the error remain.
    bool read(std::optional<std::string_view> path = std::nullopt);
    // Reads a script held in memory.
    bool readText(std::span<const std::uint8_t> text);

    GrowableArray<std::unique_ptr<FileInstallEntry>> fileEntries{20};
    TextureTable textureEntries;
};
