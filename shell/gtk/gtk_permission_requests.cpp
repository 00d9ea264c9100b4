#include "gtk_permission_requests.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loop/callback_guard.hpp"
#include "page_policy/permission_questions.hpp"
#include "profile/permission_answers.hpp"
#include "profile/profile_files.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

namespace shell::gtk {

namespace {
constexpr const char* asker_key = "shell-permission-asker";

// The kinds one engine request stands for: a call for microphone and camera together is
// two, and goes ahead only when both may.
std::vector<permission_kind> kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {permission_kind::notifications};
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {permission_kind::pointer_lock};
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {permission_kind::device_info};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {permission_kind::clipboard_read};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {permission_kind::geolocation};
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return {permission_kind::media_keys};
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return {permission_kind::storage_access};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) return {permission_kind::screen_capture};
        std::vector<permission_kind> kinds;
        if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(permission_kind::microphone);
        if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(permission_kind::camera);
        if (!kinds.empty()) return kinds;
    }
    return {permission_kind::other};
}

// navigator.permissions.query() names.
std::optional<permission_kind> kind_queried(std::string_view name) {
    if (name == "notifications") return permission_kind::notifications;
    if (name == "microphone") return permission_kind::microphone;
    if (name == "camera") return permission_kind::camera;
    if (name == "geolocation") return permission_kind::geolocation;
    if (name == "clipboard-read") return permission_kind::clipboard_read;
    if (name == "pointer-lock") return permission_kind::pointer_lock;
    if (name == "midi") return permission_kind::midi;
    return std::nullopt;
}

// The web view's questions (permission_questions decides), the engine's requests that
// wait for them, and the one dialog open.
class permission_asker {
public:
    permission_asker(GtkWindow* window, WebKitWebView* webview, url game_site, std::filesystem::path answers_file)
        : window_(window), webview_(webview), game_site_(game_site), answers_file_(std::move(answers_file)),
          questions_(std::move(game_site)) {}
    ~permission_asker() { drop_questions(); }
    permission_asker(const permission_asker&) = delete;
    permission_asker& operator=(const permission_asker&) = delete;

    void requested(WebKitPermissionRequest* request) {
        const auto id = next_id_++;
        waiting_.emplace(id, WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
        carry_out(questions_.requested(id, kinds_of(request), {asking_origin()}, answers()));
    }

    // The web view is going away: what still waits is refused and the dialog closes.
    void drop_questions() {
        close_dialog();
        carry_out(questions_.window_gone());
    }

    WebKitPermissionState state_for(std::string_view name, WebKitSecurityOrigin* origin) {
        const auto kind = kind_queried(name);
        if (!kind) return WEBKIT_PERMISSION_STATE_PROMPT;
        char* origin_text = webkit_security_origin_to_string(origin);
        const std::string origin_string = origin_text ? origin_text : "null";
        g_free(origin_text);
        const auto decision = decide_permission({*kind, origin_string}, game_site_, answers());
        switch (decision.outcome) {
            case permission_outcome::allow: return WEBKIT_PERMISSION_STATE_GRANTED;
            case permission_outcome::deny: return WEBKIT_PERMISSION_STATE_DENIED;
            case permission_outcome::ask: return WEBKIT_PERMISSION_STATE_PROMPT;
        }
        return WEBKIT_PERMISSION_STATE_PROMPT;
    }

private:
    permission_answers answers() const { return permission_answers::load(answers_file_.native()); }

    // The engine names no origin or frame for a request: it comes from the document the
    // web view shows. Frames do not get this far: the frame guard (frame_permission_guard.js)
    // refuses their calls in the frame itself, and WebKit's Permissions Policy refuses
    // another site's frame what the page did not delegate to it.
    std::string asking_origin() const {
        const char* uri = webkit_web_view_get_uri(webview_);
        const auto parsed = url::parse(uri ? uri : "");
        return parsed ? parsed->origin() : "null";
    }

    keep_permission_answer keeper() const {
        return [file = answers_file_.native()](permission_kind kind, permission_answer answer) {
            return permission_answers::store(file, permission_kind_name(kind), answer);
        };
    }

    void carry_out(const permission_steps& steps) {
        carry_out_steps(
            steps, waiting_, [](const support_entry& entry) { log_event(entry); },
            [](WebKitPermissionRequest* request, bool allowed) {
                if (allowed)
                    webkit_permission_request_allow(request);
                else
                    webkit_permission_request_deny(request);
                g_object_unref(request);
            },
            [this](permission_kind kind) { dialog_ = make_dialog(kind); });
    }

    void close_dialog() {
        if (auto* dialog = std::exchange(dialog_, nullptr)) gtk_window_destroy(dialog);
    }

    struct reply_data {
        permission_asker* asker;
        permission_reply reply;
    };
    static void connect_reply(gpointer instance, const char* signal, GCallback callback, permission_asker* asker,
                              permission_reply reply) {
        g_signal_connect_data(instance, signal, callback, new reply_data{asker, reply},
                              [](gpointer data, GClosure*) { delete static_cast<reply_data*>(data); },
                              GConnectFlags{});
    }

    GtkWindow* make_dialog(permission_kind kind) {
        auto* dialog = GTK_WINDOW(gtk_window_new());
        gtk_window_set_title(dialog, std::string(permission_dialog_title).c_str());
        gtk_window_set_transient_for(dialog, window_);
        gtk_window_set_modal(dialog, TRUE);
        gtk_window_set_resizable(dialog, FALSE);
        gtk_window_set_hide_on_close(dialog, FALSE);

        auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        gtk_widget_set_margin_top(box, 18);
        gtk_widget_set_margin_bottom(box, 18);
        gtk_widget_set_margin_start(box, 18);
        gtk_widget_set_margin_end(box, 18);
        auto* question = gtk_label_new(std::string(permission_question(kind)).c_str());
        gtk_label_set_wrap(GTK_LABEL(question), TRUE);
        gtk_widget_add_css_class(question, "title-4");
        gtk_box_append(GTK_BOX(box), question);
        auto* note = gtk_label_new(std::string(permission_dialog_note).c_str());
        gtk_label_set_wrap(GTK_LABEL(note), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(note), 48);
        gtk_widget_add_css_class(note, "dim-label");
        gtk_box_append(GTK_BOX(box), note);

        auto* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        gtk_widget_set_halign(buttons, GTK_ALIGN_END);
        GtkWidget* default_button = nullptr;
        for (const auto& button : permission_dialog_buttons) {
            // The access key's letter, underlined: "_Allow", "_Don't allow".
            const auto at = std::min(button.label.find(button.access_key), button.label.size());
            const std::string label =
                std::string(button.label.substr(0, at)) + "_" + std::string(button.label.substr(at));
            auto* widget = gtk_button_new_with_mnemonic(label.c_str());
            if (button.reply == permission_reply::allow) gtk_widget_add_css_class(widget, "suggested-action");
            if (button.reply == permission_dialog_default) default_button = widget;
            connect_reply(widget, "clicked", G_CALLBACK(on_answered), this, button.reply);
            gtk_box_append(GTK_BOX(buttons), widget);
        }
        gtk_box_append(GTK_BOX(box), buttons);
        gtk_window_set_child(dialog, box);
        // Closed without an answer: refused this time, asked again next time.
        connect_reply(dialog, "close-request", G_CALLBACK(on_closed), this, permission_reply::closed);
        // Escape closes it, as it does a dialog: no answer.
        auto* shortcuts = gtk_shortcut_controller_new();
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcuts),
            gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType{}),
                             gtk_named_action_new("window.close")));
        gtk_widget_add_controller(GTK_WIDGET(dialog), shortcuts);
        gtk_window_set_default_widget(dialog, default_button);
        gtk_window_present(dialog);
        gtk_widget_grab_focus(default_button);
        return dialog;
    }

    static void on_answered(GtkButton*, gpointer data) {
        const auto* d = static_cast<reply_data*>(data);
        run_guarded([&] { d->asker->replied(d->reply); });
    }

    static gboolean on_closed(GtkWindow*, gpointer data) {
        const auto* d = static_cast<reply_data*>(data);
        run_guarded([&] { d->asker->replied(d->reply); });
        return TRUE;  // replied() destroyed it
    }

    void replied(permission_reply reply) {
        close_dialog();
        carry_out(questions_.replied(reply, answers(), keeper()));
    }

    GtkWindow* window_;
    WebKitWebView* webview_;
    url game_site_;
    std::filesystem::path answers_file_;
    permission_questions questions_;
    permission_request_id next_id_ = 1;
    std::map<permission_request_id, WebKitPermissionRequest*> waiting_;  // referenced
    GtkWindow* dialog_ = nullptr;
};

permission_asker* asker_of(gpointer webview) {
    return static_cast<permission_asker*>(g_object_get_data(G_OBJECT(webview), asker_key));
}

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request, gpointer) {
    // Handled in every case: the engine's default would refuse without the policy's say.
    run_guarded([&] { asker_of(webview)->requested(request); });
    return TRUE;
}

gboolean on_query_permission_state(WebKitWebView* webview, WebKitPermissionStateQuery* query, gpointer) {
    run_guarded([&] {
        webkit_permission_state_query_finish(
            query, asker_of(webview)->state_for(webkit_permission_state_query_get_name(query),
                                                webkit_permission_state_query_get_security_origin(query)));
    });
    return TRUE;
}

void on_destroy(GtkWidget* webview, gpointer) {
    run_guarded([&] { asker_of(webview)->drop_questions(); });
}

// What a new web process starts with, so that Notification.permission reads the kept
// answer before the page asks: granted or denied for the game site, nothing for others.
struct notification_start {
    std::string game_site;
    std::filesystem::path answers_file;
};

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer data) {
    run_guarded([&] {
        const auto* start = static_cast<notification_start*>(data);
        const auto answer = permission_answers::load(start->answers_file.native())
                                .find(permission_kind_name(permission_kind::notifications));
        GList* allowed = nullptr;
        GList* disallowed = nullptr;
        if (answer) {
            auto* origin = webkit_security_origin_new_for_uri(start->game_site.c_str());
            if (*answer == permission_answer::granted)
                allowed = g_list_append(allowed, origin);
            else
                disallowed = g_list_append(disallowed, origin);
        }
        webkit_web_context_initialize_notification_permissions(context, allowed, disallowed);
        g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
        g_list_free_full(disallowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    });
}

void start_notifications_from_the_answers(WebKitWebContext* context, const url& game_site,
                                          const std::filesystem::path& answers_file) {
    constexpr const char* connected_key = "shell-notification-start";
    if (g_object_get_data(G_OBJECT(context), connected_key)) return;
    g_object_set_data(G_OBJECT(context), connected_key, GINT_TO_POINTER(1));
    g_signal_connect_data(context, "initialize-notification-permissions",
                          G_CALLBACK(on_initialize_notification_permissions),
                          new notification_start{game_site.href(), answers_file},
                          [](gpointer data, GClosure*) { delete static_cast<notification_start*>(data); },
                          GConnectFlags{});
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    GtkWindow* window = on.window;
    auto* webview = on.webview;
    const url& game_site = on.game_site;
    const std::filesystem::path answers_file = path_in(on.data_folder, permission_answers_file_name);
    g_object_set_data_full(G_OBJECT(webview), asker_key, new permission_asker(window, webview, game_site, answers_file),
                           [](gpointer data) { delete static_cast<permission_asker*>(data); });
    g_signal_connect(webview, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(webview, "query-permission-state", G_CALLBACK(on_query_permission_state), nullptr);
    g_signal_connect(webview, "destroy", G_CALLBACK(on_destroy), nullptr);
    const std::string guard(frame_permission_guard_script);
    auto* script = webkit_user_script_new(guard.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(webview), script);
    webkit_user_script_unref(script);
    // A refusal kept from an earlier run reads as one in the game site's page from the
    // start (WebKit would read it as unanswered until the page asks). Decided when the web
    // view is made: an answer given later in the run is the engine's to report.
    if (page_reads_kept_refusal(permission_answers::load(answers_file.native()))) {
        const std::string refusal(kept_refusal_script);
        const std::string game_pages = game_site.origin() + "/*";
        const char* allowed[] = {game_pages.c_str(), nullptr};
        auto* kept = webkit_user_script_new(refusal.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(webview), kept);
        webkit_user_script_unref(kept);
    }
    start_notifications_from_the_answers(webkit_web_view_get_context(webview), game_site, answers_file);
}
} // namespace

} // namespace shell::gtk

void shell::feature::answer_permission_requests(const setup& on) { gtk::install(on); }
