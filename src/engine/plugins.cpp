/*
 * Owns plugins in a map keyed by name, so reusing a name destroys the earlier plugin, and events
 * are delivered in name order.
 */
#include "engine/plugins.h"

namespace engine {

void PluginRegistry::add(const std::string& name, std::unique_ptr<Plugin> plugin) {
    plugins_[name] = std::move(plugin);
}

Plugin* PluginRegistry::find_plugin(const std::string& name) const {
    auto it = plugins_.find(name);
    return it == plugins_.end() ? nullptr : it->second.get();
}

void PluginRegistry::deliver_events() {
    for (auto& [name, plugin] : plugins_) plugin->deliver_events();
}

}  // namespace engine
