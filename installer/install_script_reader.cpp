/*
 * Finds a named section in a brace-structured script and hands out its entries one by one.
 * FindSection loads the text and passes it to FindSectionInText, which leaves the shared stream
 * input_ just inside the section; ReadEntry then continues from there. Close drops the stream,
 * after which ReadEntry returns false. The private readers use input_ unchecked, so they need an
 * open stream.
 */
#include "installer/install_script_reader.h"

#include "platform/win/file_system.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

void InstallScriptReader::CharStream::SkipWhiteSpace() {
    while (pos_ < text_.size() && isWhiteSpace(text_[pos_]))
        ++pos_;
}

std::optional<char> InstallScriptReader::CharStream::Get() {
    SkipWhiteSpace();
    if (pos_ >= text_.size())
        return std::nullopt;
    return text_[pos_++];
}

std::optional<char> InstallScriptReader::CharStream::Peek() {
    SkipWhiteSpace();
    if (pos_ >= text_.size())
        return std::nullopt;
    return text_[pos_];
}

bool InstallScriptReader::CharStream::AtEnd() {
    return !Peek();
}

// FindSection reads the path stored here, so Probe has to come first.
bool InstallScriptReader::Probe(std::string_view scriptPath) {
    scriptPath_ = scriptPath;
    Close();
    return win::canOpenForReading(scriptPath_);
}

bool InstallScriptReader::FindSection(std::string_view name) {
    Close();
    auto bytes = win::readFile(scriptPath_, maxScriptBytes);
    if (!bytes)
        return false;
    return FindSectionInText(std::string(bytes->begin(), bytes->end()), name);
}

bool InstallScriptReader::FindSectionInText(std::string scriptText, std::string_view name) {
    input_.emplace(std::move(scriptText));
    std::string token = ReadToken();
    // In "A{x}B{{y}}" the search for "B" reads "A", then skips "{x}" and reads "B". The name is
    // compared before the end is tested, so a match on the script's last word still counts.
    while (token != name) {
        if (input_->AtEnd())
            return false;
        token = ReadToken();
    }
    input_->Get(); // the section's opening brace
    return true;
}

std::string InstallScriptReader::ReadToken() {
    if (input_->AtEnd())
        return {};
    // Skips one group only. If another follows directly, ReadWord returns an empty word and the
    // caller's loop comes back for the next group.
    if (const auto next = input_->Peek(); next == '{' || next == '}')
        SkipBlock();
    return ReadWord();
}

bool InstallScriptReader::SkipBlock() {
    int depth = 0;
    while (const auto c = input_->Get()) {
        if (*c == '{')
            ++depth;
        else if (*c == '}')
            --depth;
        // A stray '}' takes the depth to -1 and is dropped alone, so the search still moves
        // forward.
        if (depth <= 0)
            return true;
    }
    return false;
}

std::string InstallScriptReader::ReadWord() {
    std::string word;
    for (auto next = input_->Peek(); next && *next != '{' && *next != '}'; next = input_->Peek())
        word += *input_->Get();
    return word;
}

bool InstallScriptReader::ReadEntry(std::string& out) {
    out.clear();
    if (!input_)
        return false;
    // The section's own closing brace lands here and ends the entries. It is consumed, so callers
    // must stop at the first false, or they would read on behind the section.
    const auto first = input_->Get();
    if (first != '{')
        return false;
    int depth = 1;
    while (const auto c = input_->Get()) {
        if (*c == '{') {
            ++depth;
            out += *c;
        } else if (*c == '}') {
            // The outer braces are left out and inner ones kept: "{a{b}c}" gives "a{b}c".
            if (--depth == 0)
                return true;
            out += *c;
        } else {
            out += *c;
        }
    }
    out.clear();
    return false;
}

void InstallScriptReader::Close() {
    input_.reset();
}
