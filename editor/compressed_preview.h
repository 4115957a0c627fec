#pragma once
#include "editor/compressed_picture.h"
#include "editor/model/texture_entry.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// The chosen pictures converted as the install would write them, for the preview's compressed
// mode. Conversions run one after the other on a thread of their own, so the user-interface
// thread never waits for one; each is kept per picture file, format, file time, transparency and
// colour key. When one is done, `converted` runs on the user-interface thread.
class CompressedPreview {
public:
    explicit CompressedPreview(std::function<void()> converted);
    ~CompressedPreview(); // waits for the conversion under way
    CompressedPreview(const CompressedPreview&) = delete;
    CompressedPreview& operator=(const CompressedPreview&) = delete;

    // The entry's picture in the format when it is converted; otherwise none, and the conversion is
    // asked for (once). User-interface thread only.
    const CompressedPicture* find(const TextureEntry& entry, d3d::Format format);
    // The preview's texture of the entry's picture as it is on disk now, loaded while its conversion
    // into the format was asked for: the conversion starts from its levels where they are the chain
    // it would build, and compares with it instead of decoding the picture once more. Kept (one
    // reference) until that conversion is done. User-interface thread only.
    void givePainted(const TextureEntry& entry, d3d::Format format, d3d::Texture& painted);
    // Whether a conversion is asked for or under way.
    bool busy() const { return !requested_.empty(); }

private:
    struct Key {
        std::string file;
        d3d::Format format;
        std::filesystem::file_time_type time;
        std::int32_t transparency;
        std::uint32_t transColour;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    struct Job {
        Key key;
        TextureEntry entry;
        const d3d::Texture* painted = nullptr; // held in painted_
    };
    static std::optional<Key> keyOf(const TextureEntry& entry, d3d::Format format);
    void handOverAsked();
    void run(std::stop_token stop);
    void finish(const Key& key, CompressedPicture picture);

    std::function<void()> converted_;
    std::map<Key, CompressedPicture> done_;
    std::set<Key> requested_;
    std::vector<Job> asked_; // not yet handed to the thread
    // Their references are taken and given back on the user-interface thread alone.
    std::map<Key, HeldTexture> painted_;
    QObject context_; // receives the finished conversions on the user-interface thread

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_; // the front one is under way while the thread converts
    std::jthread worker_;  // last: stopped and joined first
};
