#include "game/save_store.h"

#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/strf.h"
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
    auto refuse = [this] {
        blocked = true;
        return json::object();
    };
    if (path.empty()) return json::object();
    switch (files::probe(path)) {
        case files::Entry::missing:
            // A first start, or a player starting over: the backup beside it belongs to a
            // game that is gone and is never read.
            return json::object();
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
    std::string text;
    if (files::read_file(target(), MAX_BYTES, text) != files::Read::ok) return refuse();
    auto data = parse(text);
    if (!data) return refuse();
    return std::move(*data);
}

std::optional<json> CitySave::parse(const std::string& text) {
    auto data = jsonr::parse_whole(text);
    if (!data || !data->is_object()) return std::nullopt;
    auto version = data->find("version");
    if (version == data->end() || !numeric(*version) || version->get<double>() != VERSION)
        return std::nullopt;
    numbers_to_reals(*data);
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

void CitySave::set_check(Check check) {
    std::lock_guard<std::mutex> hold(check_lock_);
    check_ = std::move(check);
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

namespace {

// A save that must not reach the disk: said where a maintainer looks, counted as failed.
bool not_written(const std::string& why) {
    std::fprintf(stderr, "halfway: save not written: %s\n", why.c_str());
    return false;
}

}  // namespace

bool CitySave::render_and_write(const Build& build) {
    std::string text;
    try {
        json data = build();
        if (!all_finite(data)) return not_written("a number is not finite");
        Check check;
        {
            std::lock_guard<std::mutex> hold(check_lock_);
            check = check_;
        }
        if (check) {
            std::string why = check(data);
            if (!why.empty()) return not_written(why);
        }
        text = data.dump();
    } catch (const std::exception& e) {
        // Text that is not UTF-8 cannot be written as JSON.
        return not_written(e.what());
    }
    // A start refuses a longer file, and its backup with it: the last save that fits stays.
    if (text.size() > MAX_BYTES)
        return not_written(
            strf("the save is %zu bytes, more than the %zu a start reads", text.size(), MAX_BYTES));
    return write_text(text);
}

bool CitySave::write_text(const std::string& text) {
    const std::string file = target();
    // Before the first write: on a nearly full disk a dead run's leftover may hold the room
    // this save needs.
    if (!swept_) {
        swept_ = true;
        files::sweep_temps(file);
    }
    bool had_save = false;
    if (!files::replace_file(file, text, &had_save)) return false;
    // With no save before this one, a backup beside it is from a game that is gone.
    if (!had_save) {
        files::Entry bak = files::probe(bak_path());
        if (bak == files::Entry::file || bak == files::Entry::link) files::remove(bak_path());
    }
    return true;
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
