#include "game/save_store.h"

#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/files.h"

namespace files = engine::files;

// One thread, one waiting slot: a newer save replaces the waiting one, never the one on
// the disk's way.
struct CitySave::Writer {
    struct Job {
        uint64_t seq = 0;
        Build build;
        bool queued = false;  // its failure is counted for take_failures
    };

    std::mutex lock;
    std::condition_variable changed;
    std::optional<Job> waiting;
    bool busy = false;
    bool stop = false;
    uint64_t next_seq = 0;
    uint64_t done_seq = 0;
    bool done_ok = false;
    int failures = 0;
    std::thread thread;

    explicit Writer(CitySave& store) {
        // Termination signals belong to the game's thread, which turns them into a quit.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGTERM);
        sigaddset(&block, SIGINT);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        thread = std::thread([this, &store] { run(store); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    ~Writer() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }

    void run(CitySave& store) {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [this] { return waiting.has_value() || stop; });
            // A save handed over before the stop is still written.
            if (!waiting) return;
            Job job = std::move(*waiting);
            waiting.reset();
            busy = true;
            hold.unlock();
            bool ok = store.render_and_write(job.build);
            job.build = nullptr;  // its copies of the game are freed here, not on the frame
            hold.lock();
            busy = false;
            done_seq = job.seq;
            done_ok = ok;
            if (!ok && job.queued) ++failures;
            changed.notify_all();
        }
    }

    // Puts a job in the waiting slot; the one it replaces is freed after the lock is let go.
    uint64_t hand_over(std::unique_lock<std::mutex>& hold, Build build, bool queued,
                       std::optional<Job>& replaced) {
        replaced = std::move(waiting);
        waiting = Job{++next_seq, std::move(build), queued};
        changed.notify_all();
        (void)hold;
        return next_seq;
    }
};

CitySave::CitySave(std::string save_path) : path(std::move(save_path)) {}

CitySave::~CitySave() {
    writer_.reset();
}

CitySave::Writer& CitySave::writer() {
    if (!writer_) writer_ = std::make_unique<Writer>(*this);
    return *writer_;
}

json CitySave::load_data() {
    loaded_ = true;
    target_.clear();
    from_backup = false;
    auto refuse = [this] {
        blocked = true;
        return json::object();
    };
    if (path.empty()) return json::object();
    std::string text;
    switch (files::probe(path)) {
        case files::Entry::missing: {
            // The backup without its save may be the only copy of the last good state: it
            // is read as the save rather than left for the second write to overwrite.
            files::Entry bak = files::probe(bak_path());
            if (bak == files::Entry::missing) return json::object();
            if (bak != files::Entry::file) return refuse();
            if (files::read_file(bak_path(), MAX_BYTES, text) != files::Read::ok) return refuse();
            auto data = parse(text);
            if (!data) return refuse();
            from_backup = true;
            return std::move(*data);
        }
        case files::Entry::link: {
            // A linked save is written through: its target is the player's file.
            auto real = files::resolve(path);
            if (!real) return refuse();
            target_ = *real;
            break;
        }
        case files::Entry::file:
            break;
        case files::Entry::other:
        case files::Entry::error:
            return refuse();
    }
    if (files::read_file(target(), MAX_BYTES, text) != files::Read::ok) return refuse();
    auto data = parse(text);
    if (!data) return refuse();
    return std::move(*data);
}

std::optional<json> CitySave::parse(const std::string& text) {
    // The parser stops at a NUL byte as at the end of the text; no JSON text holds one, so
    // whatever follows it would be junk accepted unseen.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    json data = json::parse(text, nullptr, false);
    if (data.is_discarded() || !data.is_object()) return std::nullopt;
    auto version = data.find("version");
    if (version == data.end() || !numeric(*version) || version->get<double>() != VERSION)
        return std::nullopt;
    numbers_to_reals(data);
    return data;
}

bool CitySave::write(json data) {
    auto held = std::make_shared<json>(std::move(data));
    return save_now([held] { return std::move(*held); });
}

bool CitySave::save_now(Build build) {
    if (!may_write()) return false;
    Writer& w = writer();
    std::optional<Writer::Job> replaced;
    std::unique_lock<std::mutex> hold(w.lock);
    uint64_t seq = w.hand_over(hold, std::move(build), false, replaced);
    w.changed.wait(hold, [&w, seq] { return w.done_seq >= seq; });
    return w.done_ok;
}

bool CitySave::queue(Build build) {
    if (!may_write()) return false;
    Writer& w = writer();
    std::optional<Writer::Job> replaced;
    std::unique_lock<std::mutex> hold(w.lock);
    w.hand_over(hold, std::move(build), true, replaced);
    hold.unlock();
    return true;
}

int CitySave::take_failures() {
    if (!writer_) return 0;
    std::lock_guard<std::mutex> hold(writer_->lock);
    int n = writer_->failures;
    writer_->failures = 0;
    return n;
}

void CitySave::flush() {
    if (!writer_) return;
    Writer& w = *writer_;
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&w] { return !w.waiting && !w.busy; });
}

bool CitySave::render_and_write(const Build& build) {
    std::string text;
    try {
        json data = build();
        if (!all_finite(data)) return false;
        text = data.dump();
    } catch (const std::exception&) {
        // Text that is not UTF-8 cannot be written as JSON.
        return false;
    }
    return write_text(text);
}

bool CitySave::write_text(const std::string& text) {
    // The temporary file and the backup are the ones tmp_path() and bak_path() name.
    return files::replace_file(target(), text);
}

bool CitySave::all_finite(const json& data) {
    // Iterative, so a deeply nested record cannot exhaust the stack.
    std::vector<const json*> todo{&data};
    while (!todo.empty()) {
        const json* v = todo.back();
        todo.pop_back();
        if (v->is_number_float() && !std::isfinite(v->get<double>())) return false;
        if (v->is_structured())
            for (const auto& child : *v) todo.push_back(&child);
    }
    return true;
}

void CitySave::numbers_to_reals(json& data) {
    std::vector<json*> todo{&data};
    while (!todo.empty()) {
        json* v = todo.back();
        todo.pop_back();
        if (v->is_number_integer() || v->is_number_unsigned())
            *v = v->get<double>();
        else if (v->is_structured())
            for (auto& child : *v) todo.push_back(&child);
    }
}
