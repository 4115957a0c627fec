/*
 * Pictures are converted on a worker thread and the results kept for the user-interface thread. A
 * miss in find puts a job in asked_, handOverAsked moves it to jobs_ in a later event, run
 * converts the front job, and finish stores the result and calls converted_. Both threads use
 * jobs_, so mutex_ guards it; done_, requested_, asked_ and painted_ are touched on the
 * user-interface thread alone and need no lock.
 */
#include "editor/compressed_preview.h"

#include "platform/win/native_path.h"

CompressedPreview::CompressedPreview(std::function<void()> converted)
    : converted_(std::move(converted)), worker_([this](std::stop_token stop) { run(stop); }) {}

CompressedPreview::~CompressedPreview() {
    worker_.request_stop();
    wake_.notify_all();
}

std::optional<CompressedPreview::Key> CompressedPreview::keyOf(const TextureEntry& entry, d3d::Format format) {
    if (!entry.file)
        return std::nullopt;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(win::toNative(*entry.file), error);
    // An unreadable file time becomes the default one, so the key stays the same from call to call
    // and the picture is not asked for again and again.
    return Key{*entry.file, format, error ? std::filesystem::file_time_type() : time, entry.transparency,
               entry.transColour};
}

const CompressedPicture* CompressedPreview::find(const TextureEntry& entry, d3d::Format format) {
    const std::optional<Key> key = keyOf(entry, format);
    if (!key)
        return nullptr;
    if (const auto found = done_.find(*key); found != done_.end())
        return &found->second;
    if (requested_.insert(*key).second) {
        asked_.push_back({*key, entry});
        // The first job of a batch posts the event; later ones join asked_ and go over with it.
        if (asked_.size() == 1)
            QMetaObject::invokeMethod(&context_, [this] { handOverAsked(); }, Qt::QueuedConnection);
    }
    return nullptr;
}

// After the event that asked: a rebuild asks before it loads the picture as painted, whose levels
// the conversion can then start from instead of decoding the picture once more.
void CompressedPreview::handOverAsked() {
    const std::scoped_lock lock(mutex_);
    for (Job& job : asked_)
        jobs_.push_back(std::move(job));
    asked_.clear();
    wake_.notify_one();
}

void CompressedPreview::givePainted(const TextureEntry& entry, d3d::Format format, d3d::Texture& painted) {
    const std::optional<Key> key = keyOf(entry, format);
    if (!key || !requested_.contains(*key) || painted_.contains(*key))
        return;
    // The reference taken here is the one HeldTexture gives back when painted_ drops the entry.
    painted.addRef();
    painted_.emplace(*key, &painted);
    // The job may still wait in asked_ or be in jobs_ already, even under way, so both are
    // searched.
    for (Job& job : asked_)
        if (job.key == *key)
            job.painted = &painted;
    const std::scoped_lock lock(mutex_);
    for (Job& job : jobs_)
        if (job.key == *key)
            job.painted = &painted;
}

void CompressedPreview::run(std::stop_token stop) {
    for (;;) {
        Key key;
        TextureEntry entry;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); }))
                return;
            // Copied, not moved: the job stays at the front during the conversion so that
            // givePainted can still reach it.
            key = jobs_.front().key;
            entry = jobs_.front().entry;
        }
        CompressedPicture picture = compressPicture(entry, key.format, [this] {
            const std::scoped_lock lock(mutex_);
            return jobs_.front().painted;
        });
        {
            const std::scoped_lock lock(mutex_);
            // Popped before finish is posted, so the thread has stopped reading the painted
            // texture when finish releases it.
            jobs_.pop_front();
        }
        QMetaObject::invokeMethod(
            &context_, [this, key = std::move(key), picture = std::move(picture)]() mutable { finish(key, std::move(picture)); },
            Qt::QueuedConnection);
    }
}

// Earlier versions of the same picture in the same format are not asked for again: they go.
void CompressedPreview::finish(const Key& key, CompressedPicture picture) {
    std::erase_if(done_, [&key](const auto& item) {
        return item.first.file == key.file && item.first.format == key.format;
    });
    // A failed conversion is stored too, with empty dds, so find does not ask again until the key
    // changes.
    done_[key] = std::move(picture);
    requested_.erase(key);
    painted_.erase(key);
    converted_();
}
