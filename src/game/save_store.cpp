#include "game/save_store.h"

#include <cmath>
#include <vector>

#include "engine/files.h"

namespace files = engine::files;

json CitySave::load_data() {
    if (!files::exists(path)) return json::object();
    auto text = files::read_all(path, MAX_BYTES);
    if (!text) {
        blocked = true;
        return json::object();
    }
    auto data = parse(*text);
    if (!data) {
        blocked = true;
        return json::object();
    }
    return std::move(*data);
}

std::optional<json> CitySave::parse(const std::string& text) {
    json data = json::parse(text, nullptr, false);
    if (data.is_discarded() || !data.is_object()) return std::nullopt;
    auto version = data.find("version");
    if (version == data.end() || !numeric(*version) || version->get<double>() != VERSION)
        return std::nullopt;
    numbers_to_reals(data);
    return data;
}

bool CitySave::write(const json& data) {
    if (blocked || path.empty()) return false;
    if (!all_finite(data)) return false;
    std::string dir = files::parent_dir(path);
    files::make_dirs(dir);
    if (!files::write_all(tmp_path(), data.dump())) return false;
    // The backup is copied beside it and renamed into place, so a crash mid-copy cannot
    // leave a torn backup either.
    if (files::exists(path)) {
        std::string bak_tmp = bak_path() + ".tmp";
        if (!files::copy(path, bak_tmp) || !files::rename_over(bak_tmp, bak_path())) return false;
    }
    if (!files::rename_over(tmp_path(), path)) return false;
    // The rename is only durable once the directory entry is on the disk.
    files::sync_dir(dir);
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
