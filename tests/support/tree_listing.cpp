/*
 * Takes a snapshot of a folder tree as a sorted map from relative path to a state string, and
 * compares two snapshots as text. Listing a tree before and after an operation shows what the
 * operation changed.
 */
#include "tests/support/tree_listing.h"

#include "tests/support/installer_world.h"

#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

TreeListing listTree(const fs::path& root) {
    TreeListing listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        struct stat st {};
        // lstat describes a link itself, where stat would follow it.
        lstat(entry.path().c_str(), &st);
        // Printed in decimal: permissions 0644 appear as 420.
        const std::string mode = std::to_string(st.st_mode & 07777);
        // Links come first because is_directory follows them, and a link to a folder would be
        // listed as one.
        if (entry.is_symlink())
            listing[name] = "link " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            listing[name] = "dir " + mode;
        else
            listing[name] = "file " + std::to_string(std::hash<std::string>{}(readNative(entry.path()))) + " " +
                            std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec) + " " + mode;
    }
    return listing;
}

std::string treeDifference(const TreeListing& expected, const TreeListing& actual) {
    std::string out;
    // This pass finds changed and missing entries, the next one only new ones, so equal trees give
    // an empty string.
    for (const auto& [name, state] : expected)
        if (const auto it = actual.find(name); it == actual.end() || it->second != state)
            out += name + ": " + state + " -> " + (it == actual.end() ? "missing" : it->second) + "\n";
    for (const auto& [name, state] : actual)
        if (!expected.contains(name))
            out += name + ": new " + state + "\n";
    return out;
}
