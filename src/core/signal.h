#pragma once
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A tiny typed event. Handlers connected during an emit are not called by that emit;
// handlers disconnected during an emit are skipped.
template <typename... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;
    using Id = size_t;

    Id connect(Handler h) {
        slots_.push_back({++last_id_, std::move(h)});
        return last_id_;
    }
    void disconnect(Id id) {
        for (auto& s : slots_)
            if (s.id == id) s.handler = nullptr;
        if (depth_ == 0) compact();
    }
    void disconnect_all() {
        for (auto& s : slots_) s.handler = nullptr;
        if (depth_ == 0) slots_.clear();
    }
    bool empty() const {
        for (auto& s : slots_)
            if (s.handler) return false;
        return true;
    }
    void emit(Args... args) {
        ++depth_;
        size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            // Copy: the handler may disconnect itself.
            Handler h = slots_[i].handler;
            if (h) h(args...);
        }
        if (--depth_ == 0) compact();
    }
    void operator()(Args... args) { emit(std::forward<Args>(args)...); }

  private:
    struct Slot {
        Id id;
        Handler handler;
    };
    void compact() {
        std::erase_if(slots_, [](const Slot& s) { return !s.handler; });
    }
    std::vector<Slot> slots_;
    Id last_id_ = 0;
    int depth_ = 0;
};
