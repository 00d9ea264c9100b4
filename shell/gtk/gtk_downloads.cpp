#include "gtk_downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gtk_policy_decisions.hpp"
#include "gtk_profile.hpp"
#include "loop/callback_guard.hpp"
#include "page_policy/download_notice.hpp"
#include "page_policy/download_policy.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

namespace shell::gtk {

namespace {
constexpr const char* state_key = "shell-downloads";
constexpr const char* guard_world = "shell-downloads";
constexpr const char* name_key = "shell-download-name";
constexpr const char* folder_key = "shell-download-folder";
constexpr const char* settled_key = "shell-download-settled";

std::string downloads_folder() {
    gchar* user_dirs_path = g_build_filename(g_get_user_config_dir(), "user-dirs.dirs", nullptr);
    gchar* text = nullptr;
    gsize size = 0;
    std::string user_dirs;
    if (g_file_get_contents(user_dirs_path, &text, &size, nullptr)) user_dirs.assign(text, size);
    g_free(text);
    g_free(user_dirs_path);
    return downloads_folder_from_user_dirs(user_dirs, g_get_home_dir());
}

// One window's downloads: its game site and the bar that tells where a file went, or why
// it did not.
class window_downloads {
public:
    window_downloads(url game_site, GtkWidget* overlay) : game_site_(std::move(game_site)) {
        bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_widget_set_halign(bar_, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(bar_, GTK_ALIGN_END);
        gtk_widget_set_margin_bottom(bar_, 16);
        gtk_widget_add_css_class(bar_, "osd");
        gtk_widget_add_css_class(bar_, "toolbar");
        label_ = gtk_label_new("");
        gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
        gtk_label_set_max_width_chars(GTK_LABEL(label_), 60);
        gtk_box_append(GTK_BOX(bar_), label_);
        open_ = gtk_button_new_with_label(std::string(open_folder_label).c_str());
        g_signal_connect(open_, "clicked", G_CALLBACK(on_open_folder), this);
        gtk_box_append(GTK_BOX(bar_), open_);
        gtk_widget_set_visible(bar_, FALSE);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar_);
    }
    ~window_downloads() {
        if (hide_source_) g_source_remove(hide_source_);
    }
    window_downloads(const window_downloads&) = delete;
    window_downloads& operator=(const window_downloads&) = delete;

    const url& game_site() const { return game_site_; }

    // A newer notice replaces an older one; `folder` is what "Open folder" opens.
    void show(const download_notice& notice, const std::string& folder = {}) {
        folder_ = folder;
        gtk_label_set_text(GTK_LABEL(label_), notice.text.c_str());
        gtk_widget_set_visible(open_, notice.offers_folder && !folder.empty());
        gtk_widget_set_visible(bar_, TRUE);
        if (hide_source_) g_source_remove(hide_source_);
        hide_source_ = g_timeout_add_seconds(download_notice_seconds, on_hide, this);
    }

private:
    static gboolean on_hide(gpointer data) {
        auto* self = static_cast<window_downloads*>(data);
        self->hide_source_ = 0;
        gtk_widget_set_visible(self->bar_, FALSE);
        return G_SOURCE_REMOVE;
    }

    static void on_open_folder(GtkButton*, gpointer data) {
        run_guarded([&] {
            auto* self = static_cast<window_downloads*>(data);
            gchar* uri = g_filename_to_uri(self->folder_.c_str(), nullptr, nullptr);
            if (!uri) return;
            with_player_umask([&] {
                GError* error = nullptr;
                if (!g_app_info_launch_default_for_uri(uri, nullptr, &error))
                    g_printerr("Could not open %s: %s\n", self->folder_.c_str(), error ? error->message : "");
                g_clear_error(&error);
            });
            g_free(uri);
        });
    }

    url game_site_;
    GtkWidget* bar_ = nullptr;
    GtkWidget* label_ = nullptr;
    GtkWidget* open_ = nullptr;
    std::string folder_;
    guint hide_source_ = 0;
};

window_downloads* downloads_of(gpointer webview) {
    return webview ? static_cast<window_downloads*>(g_object_get_data(G_OBJECT(webview), state_key)) : nullptr;
}

std::string address_of(WebKitDownload* download) {
    auto* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

void tell(WebKitDownload* download, const download_notice& notice, const std::string& folder = {}) {
    if (auto* state = downloads_of(webkit_download_get_web_view(download))) state->show(notice, folder);
}

// The download ends here, before the engine writes anything: the player is told why.
gboolean not_saved(WebKitDownload* download, const std::string& name, download_refusal why, const std::string& folder) {
    g_object_set_data(G_OBJECT(download), settled_key, GINT_TO_POINTER(1));
    log_event(log_line::download_refused(address_of(download), why, folder));
    tell(download, unsaved_notice(name, why));
    webkit_download_cancel(download);
    return TRUE;
}

// Creates `path` if no file has that name: the name is then this download's, and no other
// download, started at the same time or later, can take it (O_EXCL). The engine later
// replaces the empty file with the downloaded one. False when the name is taken; an
// error other than that leaves `error` set.
bool reserve(const std::string& path, int& error) {
    int descriptor = -1;
    with_player_umask([&] { descriptor = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666); });
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    close(descriptor);
    return true;
}

// The file's name and place, chosen when the engine knows the suggested name, and held by
// creating the file at once (reserve).
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    return guarded_answer(FALSE, [&]() -> gboolean {
        const std::string wanted = safe_download_name(suggested ? suggested : "");
        const std::string folder = downloads_folder();
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
            return not_saved(download, wanted, download_refusal::folder_unusable, folder);
        int failure = 0;
        const auto name = unused_download_name(wanted, [&](std::string_view n) {
            if (failure != 0) return true;  // a folder that refuses files: no name is tried further
            gchar* path = g_build_filename(folder.c_str(), std::string(n).c_str(), nullptr);
            int error = 0;
            const bool reserved = reserve(path, error);
            g_free(path);
            if (!reserved && error != EEXIST) failure = error;
            return !reserved;
        });
        if (failure != 0) return not_saved(download, wanted, download_refusal::folder_unusable, folder);
        if (!name) return not_saved(download, wanted, download_refusal::no_free_name, folder);
        gchar* path = g_build_filename(folder.c_str(), name->c_str(), nullptr);
        // The file there is the one reserve made for this download.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, path);
        g_free(path);
        g_object_set_data_full(G_OBJECT(download), name_key, g_strdup(name->c_str()), g_free);
        g_object_set_data_full(G_OBJECT(download), folder_key, g_strdup(folder.c_str()), g_free);
        return TRUE;
    });
}

void on_finished(WebKitDownload* download, gpointer) {
    run_guarded([&] {
        const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), name_key));
        const auto* folder = static_cast<const char*>(g_object_get_data(G_OBJECT(download), folder_key));
        if (!name || !folder || g_object_get_data(G_OBJECT(download), settled_key)) return;
        log_event(log_line::download_saved(address_of(download), name, folder));
        tell(download, saved_notice(name, folder_display_name(folder)), folder);
    });
}

// WebKit's reason in core's words: its download errors (WebKitDownloadError), the network
// errors a load can end with, and the file errors of writing the destination.
download_stop stop_of(const GError* error) {
    if (!error) return download_stop::unknown;
    if (error->domain == WEBKIT_DOWNLOAD_ERROR) {
        switch (error->code) {
        case WEBKIT_DOWNLOAD_ERROR_NETWORK: return download_stop::network;
        case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER: return download_stop::cancelled;
        case WEBKIT_DOWNLOAD_ERROR_DESTINATION: return download_stop::file;
        default: return download_stop::unknown;
        }
    }
    if (error->domain == WEBKIT_NETWORK_ERROR) return download_stop::network;
    if (error->domain == G_IO_ERROR) return download_stop::file;
    return download_stop::unknown;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    run_guarded([&] {
        if (g_object_get_data(G_OBJECT(download), settled_key)) return;
        g_object_set_data(G_OBJECT(download), settled_key, GINT_TO_POINTER(1));
        const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), name_key));
        const auto* folder = static_cast<const char*>(g_object_get_data(G_OBJECT(download), folder_key));
        if (!name || !folder) return;
        // The empty file that held the name goes: nothing half-made stays in the folder.
        gchar* path = g_build_filename(folder, name, nullptr);
        GStatBuf file{};
        if (g_lstat(path, &file) == 0 && S_ISREG(file.st_mode) && file.st_size == 0) g_unlink(path);
        g_free(path);
        const download_stop why = stop_of(error);
        log_event(log_line::download_failed(address_of(download), why, error && error->message ? error->message : ""));
        tell(download, unfinished_notice(name, why));
    });
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    run_guarded([&] {
        const auto address = address_of(download);
        auto* state = downloads_of(webkit_download_get_web_view(download));
        if (state && made_by_another_site(address, state->game_site())) {
            log_event(log_line::download_refused(address, download_refusal::another_sites_frame));
            webkit_download_cancel(download);
            return;
        }
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
        g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    });
}

} // namespace

// A frame's navigation to a file it would download: refused for frames of other sites.
gboolean decide_response(WebKitWebView* webview, WebKitResponsePolicyDecision* decision) {
    return guarded_answer(FALSE, [&]() -> gboolean {
        auto* response_decision = decision;
        if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
        auto* response = webkit_response_policy_decision_get_response(response_decision);
        auto* headers = webkit_uri_response_get_http_headers(response);
        char* disposition = nullptr;
        const bool attachment = headers && soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
                                disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
        g_free(disposition);
        if (!attachment && webkit_response_policy_decision_is_mime_type_supported(response_decision)) return FALSE;
        const char* uri = webkit_uri_response_get_uri(response);
        const std::string address = uri ? uri : "";
        auto* state = downloads_of(webview);
        if (!state || download_allowed({false, "", address}, state->game_site())) return FALSE;
        log_event(log_line::download_refused(address, download_refusal::another_sites_frame));
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    });
}

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    GtkWindow* window = on.window;
    auto* webview = on.webview;
    const url& game_site = on.game_site;
    // The web view moves into an overlay, which also holds the saved-file bar.
    g_object_ref(webview);
    gtk_window_set_child(window, nullptr);
    auto* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(webview));
    g_object_unref(webview);
    gtk_window_set_child(window, overlay);

    g_object_set_data_full(G_OBJECT(webview), state_key, new window_downloads(game_site, overlay),
                           [](gpointer data) { delete static_cast<window_downloads*>(data); });
    // Response decisions come through the web view's decide-policy handler (gtk_policy_decisions).

    auto* scripts = webkit_web_view_get_user_content_manager(webview);
    const std::string source(download_guard_script);
    auto* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, guard_world, nullptr,
                                                    nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);

    auto* session = webkit_web_view_get_network_session(webview);
    constexpr const char* connected_key = "shell-downloads-connected";
    if (!g_object_get_data(G_OBJECT(session), connected_key)) {
        g_object_set_data(G_OBJECT(session), connected_key, GINT_TO_POINTER(1));
        g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
    }
}
} // namespace

} // namespace shell::gtk

void shell::feature::save_downloads_in_the_downloads_folder(const setup& on) { gtk::install(on); }
