#include "gtk_profile.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <optional>

#include "profile/damaged_database.hpp"
#include "profile/profile_folder.hpp"

namespace shell::gtk {

namespace {
// The umask the client was started with, once the profile's has replaced it.
std::optional<mode_t> player_umask;
} // namespace

std::filesystem::path data_folder(const std::string& identifier) {
    return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

result<profile_folders> prepare_profile(const std::string& identifier) {
    if (auto named = check_identifier_names_a_folder(identifier); !named) return std::move(named).error_value();
    const auto data = data_folder(identifier);
    profile_folders folders{data, std::filesystem::path(g_get_user_cache_dir()) / identifier,
                            data / "cookies.sqlite"};
    // Under the player's umask, so that missing parents come out as mkdir -p would make them.
    if (auto ready = prepare_profile_folder(folders.data, "data folder", folder_access::owner_only); !ready)
        return std::move(ready).error_value();
    // The cache is disposable: an entry the player cannot change (another account's, from
    // a run under sudo) is left as it is, out of others' reach inside the private folder.
    auto cache = prepare_profile_folder(folders.cache, "cache folder", folder_access::owner_only,
                                        unchangeable_entries::leave);
    if (!cache) return std::move(cache).error_value();
    if (cache->entries_left > 0)
        g_printerr("Left %zu entries of the cache folder %s as they were (%s).\n", cache->entries_left,
                   folders.cache.c_str(), cache->first_left.c_str());
    auto cookies = prepare_cookie_database(folders.cookies);
    if (!cookies) return std::move(cookies).error_value();
    if (*cookies) g_printerr("%s\n", (*cookies)->c_str());
    // Process-wide and inherited: the engine's web and network processes write the
    // databases. The client's own few files (permission answers, the support log) are
    // made 0600 anyway, its one-instance socket is abstract, and programs it starts for
    // the player get the player's umask back.
    if (!player_umask) player_umask = umask(077);
    return folders;
}

void with_player_umask(const std::function<void()>& launch) {
    if (!player_umask) {
        launch();
        return;
    }
    // Main thread only, as the engine's own helper launches are, so none of them runs
    // under the wider mask meanwhile.
    umask(*player_umask);
    launch();
    umask(077);
}

} // namespace shell::gtk
