#include "gtk_permission_requests.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loop/callback_guard.hpp"
#include "page_policy/permission_request_policy.hpp"
#include "profile/permission_answers.hpp"
#include "profile/profile_files.hpp"
#include "profile/support_log.hpp"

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

class permission_asker;

// The client's own question for one kind: a small window over the game. Requests of the
// same kind that come while it is open wait for the same answer.
struct open_question {
    GtkWindow* dialog = nullptr;
    std::vector<WebKitPermissionRequest*> waiting;  // referenced
};

class permission_asker {
public:
    permission_asker(GtkWindow* window, WebKitWebView* webview, url game_site, std::filesystem::path answers_file)
        : window_(window), webview_(webview), game_site_(std::move(game_site)),
          answers_file_(std::move(answers_file)) {}
    ~permission_asker() { drop_questions(); }
    permission_asker(const permission_asker&) = delete;
    permission_asker& operator=(const permission_asker&) = delete;

    void requested(WebKitPermissionRequest* request) {
        g_object_ref(request);
        settle(request);
    }

    // The web view is going away: what still waits is refused and the questions close.
    void drop_questions() {
        auto questions = std::move(questions_);
        questions_.clear();
        for (auto& [kind, question] : questions) {
            for (auto* request : question.waiting) {
                webkit_permission_request_deny(request);
                g_object_unref(request);
            }
            if (question.dialog) gtk_window_destroy(question.dialog);
        }
    }

    WebKitPermissionState state_for(std::string_view name, WebKitSecurityOrigin* origin) {
        const auto kind = kind_queried(name);
        if (!kind) return WEBKIT_PERMISSION_STATE_PROMPT;
        char* origin_text = webkit_security_origin_to_string(origin);
        const std::string origin_string = origin_text ? origin_text : "null";
        g_free(origin_text);
        const auto decision = decide_permission({*kind, origin_string, true}, game_site_, answers());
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
    // web view shows, and WebKit itself keeps these calls from frames of other sites (its
    // Permissions Policy refuses microphone, camera and the rest to a cross-origin frame
    // the page did not delegate them to, and it refuses notifications there outright).
    std::string asking_origin() const {
        const char* uri = webkit_web_view_get_uri(webview_);
        const auto parsed = url::parse(uri ? uri : "");
        return parsed ? parsed->origin() : "null";
    }

    // Answers `request` if every kind it stands for is decided; otherwise asks about the
    // first undecided kind and comes back when the player answered.
    void settle(WebKitPermissionRequest* request) {
        const auto origin = asking_origin();
        const auto stored = answers();
        for (const auto kind : kinds_of(request)) {
            const auto decision = decide_permission({kind, origin, true}, game_site_, stored);
            if (decision.outcome == permission_outcome::deny) {
                log_event("permission", std::string(permission_kind_name(kind)) + " refused for " + origin + ": " +
                                            std::string(decision.why));
                finish(request, false);
                return;
            }
            if (decision.outcome == permission_outcome::ask) {
                ask(kind, request);
                return;
            }
        }
        finish(request, true);
    }

    static void finish(WebKitPermissionRequest* request, bool allowed) {
        if (allowed)
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        g_object_unref(request);
    }

    void ask(permission_kind kind, WebKitPermissionRequest* request) {
        auto& question = questions_[kind];
        question.waiting.push_back(request);
        if (!question.dialog) question.dialog = make_dialog(kind);
    }

    struct button_data {
        permission_asker* asker;
        permission_kind kind;
        bool allow;
    };

    GtkWindow* make_dialog(permission_kind kind) {
        auto* dialog = GTK_WINDOW(gtk_window_new());
        gtk_window_set_title(dialog, "Quillabront: permission");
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
        auto* note = gtk_label_new("The client keeps your answer. To be asked again, remove it from "
                                   "permission-answers.json in the client's data folder.");
        gtk_label_set_wrap(GTK_LABEL(note), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(note), 48);
        gtk_widget_add_css_class(note, "dim-label");
        gtk_box_append(GTK_BOX(box), note);

        auto* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        gtk_widget_set_halign(buttons, GTK_ALIGN_END);
        auto* refuse = gtk_button_new_with_mnemonic("_Don't allow");
        auto* allow = gtk_button_new_with_mnemonic("_Allow");
        gtk_widget_add_css_class(allow, "suggested-action");
        for (auto [button, allowed] : {std::pair{refuse, false}, std::pair{allow, true}}) {
            g_signal_connect_data(button, "clicked", G_CALLBACK(on_answered), new button_data{this, kind, allowed},
                                  [](gpointer data, GClosure*) { delete static_cast<button_data*>(data); },
                                  GConnectFlags{});
            gtk_box_append(GTK_BOX(buttons), button);
        }
        gtk_box_append(GTK_BOX(box), buttons);
        gtk_window_set_child(dialog, box);
        // Closed without an answer: refused this time, asked again next time.
        g_signal_connect_data(dialog, "close-request", G_CALLBACK(on_closed), new button_data{this, kind, false},
                              [](gpointer data, GClosure*) { delete static_cast<button_data*>(data); },
                              GConnectFlags{});
        // Escape closes it, as it does a dialog: no answer.
        auto* shortcuts = gtk_shortcut_controller_new();
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcuts),
            gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType{}),
                             gtk_named_action_new("window.close")));
        gtk_widget_add_controller(GTK_WIDGET(dialog), shortcuts);
        gtk_window_set_default_widget(dialog, refuse);
        gtk_window_present(dialog);
        gtk_widget_grab_focus(refuse);
        return dialog;
    }

    static void on_answered(GtkButton*, gpointer data) {
        const auto* d = static_cast<button_data*>(data);
        run_guarded([&] { d->asker->answered(d->kind, d->allow, true); });
    }

    static gboolean on_closed(GtkWindow*, gpointer data) {
        const auto* d = static_cast<button_data*>(data);
        run_guarded([&] { d->asker->answered(d->kind, false, false); });
        return TRUE;  // answered() destroyed it
    }

    void answered(permission_kind kind, bool allow, bool keep) {
        const auto found = questions_.find(kind);
        if (found == questions_.end()) return;
        auto question = std::move(found->second);
        questions_.erase(found);
        const auto name = std::string(permission_kind_name(kind));
        const auto answer = allow ? permission_answer::granted : permission_answer::denied;
        if (keep) {
            if (auto stored = permission_answers::store(answers_file_.native(), name, answer); !stored)
                g_printerr("The answer could not be kept: %s\n", stored.error_value().message.c_str());
        }
        log_event("permission", name + " " + (keep ? std::string(permission_answer_name(answer))
                                                    : std::string("refused this time: the question was closed")) +
                                    " by the player");
        gtk_window_destroy(question.dialog);
        // Each waiting request goes on: its other kinds may still need deciding. One closed
        // without an answer is refused, as the player said nothing to keep.
        for (auto* request : question.waiting) {
            if (!keep) {
                finish(request, false);
                continue;
            }
            settle(request);
        }
    }

    GtkWindow* window_;
    WebKitWebView* webview_;
    url game_site_;
    std::filesystem::path answers_file_;
    std::map<permission_kind, open_question> questions_;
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
} // namespace

} // namespace shell::gtk

void shell::feature::answer_permission_requests(const setup& on) {
    using namespace gtk;
    GtkWindow* window = on.window;
    auto* webview = on.webview;
    const url& game_site = on.game_site;
    const std::filesystem::path answers_file = path_in(on.data_folder, permission_answers_file_name);
    g_object_set_data_full(G_OBJECT(webview), asker_key, new permission_asker(window, webview, game_site, answers_file),
                           [](gpointer data) { delete static_cast<permission_asker*>(data); });
    g_signal_connect(webview, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(webview, "query-permission-state", G_CALLBACK(on_query_permission_state), nullptr);
    g_signal_connect(webview, "destroy", G_CALLBACK(on_destroy), nullptr);
    start_notifications_from_the_answers(webkit_web_view_get_context(webview), game_site, answers_file);
}

