#include "gtk_downloads.hpp"

#include <glib/gstdio.h>

#include <string>

#include "gtk_profile.hpp"
#include "loop/callback_guard.hpp"
#include "page_policy/download_policy.hpp"
#include "profile/support_log.hpp"

namespace shell::gtk {

namespace {
constexpr const char* state_key = "shell-downloads";
constexpr const char* guard_world = "shell-downloads";
constexpr guint notice_seconds = 8;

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

// One window's downloads: its game site and the bar that tells where a file went.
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
        auto* open = gtk_button_new_with_label("Open folder");
        g_signal_connect(open, "clicked", G_CALLBACK(on_open_folder), this);
        gtk_box_append(GTK_BOX(bar_), open);
        gtk_widget_set_visible(bar_, FALSE);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar_);
    }
    ~window_downloads() {
        if (hide_source_) g_source_remove(hide_source_);
    }
    window_downloads(const window_downloads&) = delete;
    window_downloads& operator=(const window_downloads&) = delete;

    const url& game_site() const { return game_site_; }

    void saved(const std::string& folder, const std::string& name) {
        folder_ = folder;
        const std::string text = "Saved \u201c" + name + "\u201d in " + folder;
        gtk_label_set_text(GTK_LABEL(label_), text.c_str());
        gtk_widget_set_visible(bar_, TRUE);
        if (hide_source_) g_source_remove(hide_source_);
        hide_source_ = g_timeout_add_seconds(notice_seconds, on_hide, this);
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

// The file's name and place, chosen when the engine knows the suggested name. Created
// there with O_EXCL first, so that nothing else takes the name before the engine writes.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    return guarded_answer(FALSE, [&]() -> gboolean {
        const std::string folder = downloads_folder();
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            log_event("download", "refused: the folder " + folder + " cannot be made");
            webkit_download_cancel(download);
            return TRUE;
        }
        const auto name = unused_download_name(safe_download_name(suggested ? suggested : ""), [&](std::string_view n) {
            gchar* path = g_build_filename(folder.c_str(), std::string(n).c_str(), nullptr);
            const bool taken = g_file_test(path, G_FILE_TEST_EXISTS) || g_file_test(path, G_FILE_TEST_IS_SYMLINK);
            g_free(path);
            return taken;
        });
        if (!name) {
            log_event("download", "refused: no free name in " + folder);
            webkit_download_cancel(download);
            return TRUE;
        }
        gchar* path = g_build_filename(folder.c_str(), name->c_str(), nullptr);
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, path);
        g_free(path);
        g_object_set_data_full(G_OBJECT(download), "shell-download-name", g_strdup(name->c_str()), g_free);
        g_object_set_data_full(G_OBJECT(download), "shell-download-folder", g_strdup(folder.c_str()), g_free);
        return TRUE;
    });
}

void on_finished(WebKitDownload* download, gpointer) {
    run_guarded([&] {
        const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "shell-download-name"));
        const auto* folder = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "shell-download-folder"));
        if (!name || !folder || g_object_get_data(G_OBJECT(download), "shell-download-failed")) return;
        log_event("download", "saved " + address_for_log(address_of(download)) + " as " + name + " in " + folder);
        if (auto* state = downloads_of(webkit_download_get_web_view(download))) state->saved(folder, name);
    });
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    run_guarded([&] {
        g_object_set_data(G_OBJECT(download), "shell-download-failed", GINT_TO_POINTER(1));
        log_event("download", "failed " + address_for_log(address_of(download)) + ": " +
                                  (error ? error->message : "unknown error"));
    });
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    run_guarded([&] {
        const auto address = address_of(download);
        auto* state = downloads_of(webkit_download_get_web_view(download));
        if (state && made_by_another_site(address, state->game_site())) {
            log_event("download", "refused " + address_for_log(address) + ": made by a frame of another site");
            webkit_download_cancel(download);
            return;
        }
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
        g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    });
}

// A frame's navigation to a file it would download: refused for frames of other sites.
gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    return guarded_answer(FALSE, [&]() -> gboolean {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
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
        log_event("download", "refused " + address_for_log(address) + ": a frame of another site");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    });
}
} // namespace

} // namespace shell::gtk

void shell::feature::save_downloads_in_the_downloads_folder(const setup& on) {
    using namespace gtk;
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
    g_signal_connect(webview, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);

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

