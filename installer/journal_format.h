#pragma once
#include "installer/texture_change.h"
#include "platform/win/file_stamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The journal of one install, journal.txt in its journal folder: one record a line, fields split by
// tabs, control bytes and '%' written as %XX. Each record is on disk before the change it announces,
// so a record may stand for a change that a kill or a failure then prevented; the copies announced
// together before the first is made may not all have been made. A last line without its line feed
// was cut off by a kill and counts as not written.
//
//   Ruvinda-Journal 1
//   model   <model directory>
//   time    <seconds since 1970>
//   dir     <folder>                                  made (it did not exist)
//   file    <n> <file> <existed 0|1> <read-only 0|1> <source size> <source time>
//                                                     copied over; the old file, if any, is files\<n>
//   made    <n> <identity>                            file n copied: the file it now is
//   entry   <number> <block before> <block after>     a texture list entry ("-" none, "+" and the text)
//   list    <file> <old size> <old hash> <new size> <new hash>
//                                                     the list rewritten; the old one is Texturen.txt
// Paths are Windows-style and relative to the simulator directory.

struct JournalFile {
    std::uint32_t number = 0;
    std::string path;
    bool existed = false;
    bool readOnly = false;
    win::FileStamp installed; // the source's stamp, which the copy carries
    std::optional<std::uint64_t> identity; // the copy's, once made
    friend bool operator==(const JournalFile&, const JournalFile&) = default;
};

struct JournalTextureList {
    std::string path;
    std::uint64_t oldSize = 0, oldHash = 0, newSize = 0, newHash = 0;
    friend bool operator==(const JournalTextureList&, const JournalTextureList&) = default;
};

struct Journal {
    std::string model;
    std::int64_t time = 0;
    std::vector<std::string> directories;
    std::vector<JournalFile> files;
    std::vector<TextureChange> entries;
    std::optional<JournalTextureList> textureList;
    friend bool operator==(const Journal&, const Journal&) = default;
};

std::string JournalHeader(std::string_view model, std::int64_t time);
std::string DirectoryRecord(std::string_view path);
std::string FileRecord(const JournalFile& file);
std::string MadeRecord(std::uint32_t number, std::uint64_t identity);
std::string EntryRecord(const TextureChange& change);
std::string TextureListRecord(const JournalTextureList& list);

// The whole journal as its file holds it.
std::string JournalText(const Journal& journal);

// The journal in a text; nothing when it is not one (unknown record, bad field, no header).
std::optional<Journal> ParseJournal(std::string_view text);

// FNV-1a, 64 bits: tells the texture list as written from any later state of it.
std::uint64_t ContentHash(std::string_view bytes);
