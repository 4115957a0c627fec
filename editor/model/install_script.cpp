/*
 * Splits an install script into tokens and fills two lists: source and target pairs from an
 * optional Dateinstallation section, then texture entries from an optional Texturskript section.
 * The lexer holds one line and a position in it; nextToken and nextBlock both begin with
 * skipToContent, which fetches further lines. Both return a view of token_, valid only until the
 * next successful call. readText stops at the first token that does not fit and keeps the entries
 * added so far.
 */
#include "editor/model/install_script.h"

#include "editor/model/show_warning.h"
#include "platform/base/leading_decimal.h"
#include "platform/win/file_system.h"

namespace {

constexpr std::string_view defaultScriptName = "instskript.txt";
constexpr std::uint64_t maxScriptBytes = std::uint64_t{64} << 20;

bool isSkippedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
// Since > ends a word too, a>>b splits into a, >> and b without any spaces.
bool endsWord(char c) {
    return isCSpace(c) || c == '{' || c == '}' || c == '>';
}

} // namespace

bool InstallScriptLexer::skipToContent() {
    for (;;) {
        while (position_ < line_.size() && isSkippedSpace(line_[position_]))
            ++position_;
        if (position_ < line_.size())
            return true;
        if (!lines_.next(line_))
            return false;
        position_ = 0;
    }
}

std::optional<std::string_view> InstallScriptLexer::nextToken() {
    if (!skipToContent())
        return std::nullopt;
    const char c = line_[position_];
    std::size_t length = 0;
    if (c == '{' || c == '}')
        length = 1;
    else if (c == '>' && position_ + 1 < line_.size() && line_[position_ + 1] == '>')
        length = 2;
    else
        while (position_ + length < line_.size() && !endsWord(line_[position_ + length]))
            ++length;
    token_.assign(line_, position_, length);
    position_ += length;
    return std::string_view(token_);
}

std::optional<std::string_view> InstallScriptLexer::nextBlock() {
    if (!skipToContent())
        return std::nullopt;
    // The block starts here, not at its brace, so text before the brace belongs to it. In "abc
    // {x{y}z} }" the depth runs 1, 2, 1, 0 and the token is "abc {x{y}z}". The closing brace must
    // be in the line already held, as no further line is fetched.
    const std::size_t start = position_;
    const std::size_t open = line_.find('{', start);
    if (open == std::string::npos)
        return std::nullopt;
    int depth = 0;
    for (std::size_t i = open; i < line_.size(); ++i) {
        if (line_[i] == '{')
            ++depth;
        else if (line_[i] == '}' && --depth == 0) {
            if (i + 1 >= line_.size())
                return std::nullopt; // the last line of a file without a final line break
            position_ = i + 1;
            token_.assign(line_, start, i + 1 - start);
            return std::string_view(token_);
        }
    }
    return std::nullopt;
}

bool InstallScript::read(std::optional<std::string_view> path) {
    const std::string_view scriptPath = path.value_or(defaultScriptName);
    const std::optional<win::Bytes> bytes = win::readFile(scriptPath, maxScriptBytes);
    if (!bytes) {
        showWarning("Datei " + pathForMessage(scriptPath) + " kann nicht geoeffnet werden!");
        return false;
    }
    return readText(*bytes);
}

bool InstallScript::readText(std::span<const std::uint8_t> text) {
    InstallScriptLexer lexer(text);
    // A missing token matches nothing, so the end of the script counts as a wrong token wherever
    // one is required.
    const auto is = [](const std::optional<std::string_view>& token, std::string_view expected) {
        return token && *token == expected;
    };

    std::optional<std::string_view> token = lexer.nextToken();
    if (is(token, "Dateinstallation")) {
        if (!is(lexer.nextToken(), "{"))
            return false;
        // "{ { a >> b } { c >> d } }" gives two entries. The loop ends at the first token that is
        // not an opening brace, and that must be the section's closing one.
        for (token = lexer.nextToken(); is(token, "{"); token = lexer.nextToken()) {
            const std::optional<std::string_view> source = lexer.nextToken();
            if (!source)
                return false;
            auto entry = std::make_unique<FileInstallEntry>();
            // Taken over before the next nextToken call overwrites the text behind the view.
            entry->source = *source;
            if (!is(lexer.nextToken(), ">>"))
                return false;
            const std::optional<std::string_view> target = lexer.nextToken();
            if (!target)
                return false;
            entry->target = *target;
            fileEntries.append(std::move(entry));
            if (!is(lexer.nextToken(), "}"))
                return false;
        }
        if (!is(token, "}"))
            return false;
        token = lexer.nextToken();
    }
    // An empty script, or one with another word here, succeeds without texture entries.
    if (!is(token, "Texturskript"))
        return true;
    if (!is(lexer.nextToken(), "{"))
        return false;
    for (;;) {
        token = lexer.nextToken();
        if (is(token, "}")) {
            // The result is dropped, so whatever follows the section does not change the outcome.
            lexer.nextToken();
            return true;
        }
        if (!is(token, "{"))
            return false;
        if (!lexer.nextToken()) // the number; the block's id counts
            return false;
        if (!is(lexer.nextToken(), ">>"))
            return false;
        const std::optional<std::string_view> block = lexer.nextBlock();
        if (!block)
            return false;
        TextureEntry entry;
        entry.reset();
        if (!entry.parseTextureBlock(*block))
            return false;
        // Added before the closing brace is checked, so an entry that lacks it stays in the list
        // although the read fails.
        textureEntries.addCopy(entry);
        if (!is(lexer.nextToken(), "}"))
            return false;
    }
}
