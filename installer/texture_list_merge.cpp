/*
 * Merges a model's texture entries into the simulator's list while holding a lock on the list's
 * folder. The list is read and normalised into textureListText_, each entry then replaces or adds
 * a block there, and the result is written once at the end. Every entry that touches a block
 * leaves a TextureChange, from which the totals in plan_ are counted and which goes along with the
 * write. Loading must come before saving, since the write also receives the size and hash of the
 * file as it was read.
 */
#include "installer/install_job.h"

#include "installer/journal_format.h"
#include "installer/journaled_effects.h"
#include "installer/string_table.h"
#include "installer/texture_list_block.h"
#include "platform/ui/message_box.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_system.h"
#include "platform/win/folder_lock.h"
#include "platform/win/native_path.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Every ')' and '{' is followed by a tab, every '}' by a line break and two tabs.
void appendNormalised(std::string& out, std::string_view word) {
    // Works on every character, whereas NormaliseTextureList looks only at the end of each word:
    // "id(5)}" gets a tab after ')' here but none there.
    for (const char c : word) {
        out += c;
        if (c == ')' || c == '{')
            out += '\t';
        else if (c == '}')
            out += "\n\t\t";
    }
}

} // namespace

bool InstallJob::MergeTextureScript() {
    if (!scriptReader_.FindSection("Texturskript"))
        return false;
    // From reading the list to replacing it no other run may read it, or one of the merges is lost.
    const win::FolderLock lock(FolderOf(textureListPath_), listLockPatience_);
    if (lock.timedOut())
        ShowMessage(messageOwner_, FormatString(IDS_LIST_LOCKED, win::toNative(textureListPath_), {}), ui::MB_OK);
    if (!lock.isHeld() || !LoadTextureList())
        return false;
    // Set before the entries are read, so it stays true even if saving fails; saved tells the two
    // outcomes apart.
    plan_.textures.merged = true;
    std::string entry;
    while (scriptReader_.ReadEntry(entry))
        MergeTextureEntry(entry);
    for (const TextureChange& change : textureChanges_) {
        plan_.textures.added += change.added();
        plan_.textures.replaced += change.replaced();
        plan_.textures.removed += change.removed();
    }
    plan_.textures.saved = SaveTextureList();
    return plan_.textures.saved;
}

// An entry reads number, ">>", block text. "12>>" with nothing after it erases block 12 and
// inserts nothing, which counts as removed if the list held that block just once.
void InstallJob::MergeTextureEntry(std::string_view entry) {
    const std::size_t arrow = entry.find(">>");
    if (arrow == std::string_view::npos)
        return;
    // Both this number and the old block must be read before FindInsertPosition, which may erase
    // the block.
    const int last = LastTextureId();
    const int id = ToInt(entry.substr(0, arrow));
    TextureChange change{id, TextureBlockOf(textureListText_, id), {}};
    const std::size_t at = FindInsertPosition(id, last, true);
    std::string block;
    appendNormalised(block, entry.substr(arrow + 2));
    textureListText_.Insert(at, block);
    change.after = TextureBlockOf(textureListText_, id);
    // An entry whose number has no block before or after is not recorded.
    if (change.before || change.after)
        textureChanges_.push_back(std::move(change));
}

// Drops all blanks between words and puts back only fixed ones after a closing or opening mark:
// "Textur{ id(5) }" becomes "Textur{", tab, "id(5)", tab, "}", line feed, two tabs.
std::string NormaliseTextureList(std::string_view file) {
    std::string text;
    text.reserve(file.size() + file.size() / 4);
    for (std::size_t pos = 0; pos < file.size();) {
        while (pos < file.size() && isBlank(file[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < file.size() && !isBlank(file[pos]))
            ++pos;
        // Trailing blanks leave an empty word, on which back() would be undefined.
        if (pos == start)
            continue;
        const std::string_view word = file.substr(start, pos - start);
        text += word;
        if (word.back() == ')' || word.back() == '{')
            text += '\t';
        else if (word.back() == '}')
            text += "\n\t\t";
    }
    return text;
}

bool InstallJob::LoadTextureList() {
    const auto bytes = win::readFile(textureListPath_, maxTextureListBytes);
    if (!bytes)
        return false;
    const std::string_view file(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Size and hash describe the raw bytes, before normalising changes them.
    loadedListSize_ = file.size();
    loadedListHash_ = ContentHash(file);
    textureListText_.Assign(NormaliseTextureList(file));
    return true;
}

bool InstallJob::SaveTextureList() {
    // Replacing the file by renaming would pass a write protection that writing it in place honours.
    if (win::isReadOnly(textureListPath_))
        return false;
    return Effects().WriteTextureList(
        {textureListPath_, TextureListFile(textureListText_), loadedListSize_, loadedListHash_, textureChanges_});
}

// This is the number after the last "id(" in the text, not the largest one; a list without any
// gives 0.
int InstallJob::LastTextureId() const {
    const std::size_t after = textureListText_.FindAfterLastIdOpening();
    return after == TextureListText::npos ? 0 : textureListText_.NumberAt(after);
}

// With keys 3, 7 and 9 in ascending order, 5 goes before the block of 7, and 12 goes before the
// last '}'. With replace set, a block already listed under the id is erased and its start
// returned.
std::size_t InstallJob::FindInsertPosition(int id, int last, bool replace) {
    const std::size_t end = textureListText_.Size();
    std::size_t key = textureListText_.FindKey(id);
    if (key == TextureListText::npos && id < last) {
        // The upward search for the next listed number, in one step however far away it is.
        replace = false;
        if (const auto above = textureListText_.LowestKeyIn(id + 1, last))
            key = textureListText_.FindKey(*above);
    }
    if (key != TextureListText::npos) {
        const std::size_t start = textureListText_.FindTextureStartBefore(key);
        if (start == TextureListText::npos)
            return end; // a key outside any texture block: append
        // The extra one takes in the closing brace; for an unclosed block Erase cuts the count at
        // the end of the list.
        if (replace)
            textureListText_.Erase(start, BlockEnd(start) - start + 1);
        return start;
    }
    const std::size_t lastBrace = textureListText_.FindLastCloseBrace();
    return lastBrace == TextureListText::npos ? end : lastBrace;
}

std::size_t InstallJob::BlockEnd(std::size_t start) const {
    return textureListText_.MatchingBrace(start);
}
