#include "win32_navigation.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "page_policy/navigation_policy.hpp"
#include "win32_com_handlers.hpp"
#include "win32_outside_links.hpp"
#include "win32_text.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
// A note older than this belongs to a click whose navigation never came.
constexpr std::chrono::seconds note_lifetime{3};

COREWEBVIEW2_NAVIGATION_KIND kind_of(ICoreWebView2NavigationStartingEventArgs* args) {
    COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
    // NavigationKind came with ICoreWebView2NavigationStartingEventArgs3 (1.0.1901.177); older
    // runtimes tell no kind.
    const auto kinds = com_ptr<ICoreWebView2NavigationStartingEventArgs>(args)
                           .query<ICoreWebView2NavigationStartingEventArgs3>(IID_ICoreWebView2NavigationStartingEventArgs3);
    if (kinds) kinds->get_NavigationKind(&kind);
    return kind;
}

std::string same_form(std::string_view address) {
    auto parsed = url::parse(address);
    return parsed ? parsed->href() : std::string(address);
}

// The window's last word that the player clicked a link, kept with the window.
struct clicked_link_note {
    std::string address;
    std::chrono::steady_clock::time_point when;
};

// True when the player's last link click in `window` was to `target`; the note is used up.
bool clicked_link_to(HWND window, const std::string& target) {
    const auto note = window_state<clicked_link_note>::of(window);
    if (!note || note->address.empty()) return false;
    const auto clicked = std::exchange(*note, clicked_link_note{});
    return std::chrono::steady_clock::now() - clicked.when < note_lifetime &&
           same_form(clicked.address) == same_form(target);
}
// The window's last word that its page asked for a step in history, kept with the window.
struct page_history_note {
    std::optional<std::chrono::steady_clock::time_point> when;
};

// True when the page of `window` asked for a step in history a moment ago; the note is used up.
bool page_asked_for_history(HWND window) {
    const auto note = window_state<page_history_note>::of(window);
    if (!note || !note->when) return false;
    const auto asked = *std::exchange(note->when, std::nullopt);
    return std::chrono::steady_clock::now() - asked < note_lifetime;
}
} // namespace

void note_page_history(HWND window) {
    auto note = window_state<page_history_note>::of(window);
    if (!note) {
        note = std::make_shared<page_history_note>();
        if (!window_state<page_history_note>::keep(window, note)) return;
    }
    note->when = std::chrono::steady_clock::now();
}

void note_clicked_link(HWND window, std::string address) {
    auto note = window_state<clicked_link_note>::of(window);
    if (!note) {
        note = std::make_shared<clicked_link_note>();
        if (!window_state<clicked_link_note>::keep(window, note)) return;
    }
    *note = clicked_link_note{std::move(address), std::chrono::steady_clock::now()};
}

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    backend& platform = on.platform;
    HWND window = on.window;
    const url& game_site = on.game_site;
    on.document_scripts->emplace_back(link_note_script);
    auto on_starting = make_callback<navigation_starting_callback>(
        [&platform, window, game_site](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
            cotask_string target;
            if (FAILED(args->get_Uri(target.put())) || !target.get()) return S_OK;
            const std::string target_text = narrow(target.get());
            // Refused here, another program's scheme never reaches LaunchingExternalUriScheme
            // and its dialog.
            if (!shown_in_a_web_view(target_text)) {
                args->put_Cancel(TRUE);
                return S_OK;
            }
            BOOL user_initiated = FALSE;
            BOOL redirected = FALSE;
            args->get_IsUserInitiated(&user_initiated);
            args->get_IsRedirected(&redirected);
            const auto kind = kind_of(args);
            // The engine counts the host's own navigations (the offline page, retries,
            // recovery) and any script run by a click as user-initiated: only a link the
            // page's note names is a click on a link, and only a step in history the page's
            // note announced is the page's (the side buttons have no setting of the engine's).
            navigation_cause cause = navigation_cause::other;
            if (kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD)
                cause = page_asked_for_history(window) ? navigation_cause::page_history
                                                       : navigation_cause::engine_history;
            else if (kind == COREWEBVIEW2_NAVIGATION_KIND_RELOAD)
                cause = navigation_cause::reload;
            else if (user_initiated && clicked_link_to(window, target_text))
                cause = navigation_cause::link;
            cotask_string current;
            sender->get_Source(current.put());  // before the first document there is none
            const std::string current_text = current.get() ? narrow(current.get()) : std::string();
            auto outcome = decide_navigation({.target = target_text,
                                              .current = current_text,
                                              .cause = cause,
                                              .user_gesture = user_initiated != FALSE,
                                              .redirect = redirected != FALSE},
                                             game_site);
            if (outcome.action == navigation_action::stay) return S_OK;
            args->put_Cancel(TRUE);
            if (outcome.action == navigation_action::open_in_browser)
                open_in_default_browser(platform, window, std::move(outcome.text));
            return S_OK;
        });
    EventRegistrationToken token{};
    webview->add_NavigationStarting(on_starting.get(), &token);

    // A frame's own navigations: the same schemes, and nothing else of the top's rules.
    auto on_frame_starting = make_callback<navigation_starting_callback>(
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            cotask_string target;
            if (FAILED(args->get_Uri(target.put())) || !target.get() || !shown_in_a_web_view(narrow(target.get())))
                args->put_Cancel(TRUE);
            return S_OK;
        });
    webview->add_FrameNavigationStarting(on_frame_starting.get(), &token);

    // What still reaches the engine's launch of another program (ICoreWebView2_18, from
    // 1.0.1823.32) is
    // by definition an address no web view shows (shown_in_a_web_view): it is cancelled,
    // with no dialog.
    if (auto with_schemes = com_ptr<ICoreWebView2>(webview).query<ICoreWebView2_18>(IID_ICoreWebView2_18)) {
        auto on_external = make_callback<external_scheme_callback>(
            [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
                args->put_Cancel(TRUE);
                return S_OK;
            });
        with_schemes->add_LaunchingExternalUriScheme(on_external.get(), &token);
    }
}
} // namespace

const std::wstring_view link_note_script = LR"js((function () {
  var webview = window.chrome && window.chrome.webview;
  if (!webview || window !== window.top) return;
  var post = webview.postMessage;
  // Capturing on the window sees the click before the page's handlers can hide it.
  window.addEventListener("click", function (event) {
    if (event.button !== 0) return;
    for (var node = event.target; node; node = node.parentNode) {
      if ((node.localName === "a" || node.localName === "area") && typeof node.href === "string" && node.href) {
        post.call(webview, { link: node.href });
        return;
      }
    }
  }, true);
  // The game's own Back button: a step the page asks for is announced before it starts.
  var history = window.History && History.prototype;
  if (!history) return;
  ["back", "forward", "go"].forEach(function (name) {
    var step = history[name];
    if (typeof step !== "function") return;
    history[name] = function () {
      post.call(webview, { history: name });
      return step.apply(this, arguments);
    };
  });
})();
)js";

} // namespace shell::win32

void shell::feature::keep_navigations_on_the_game(const setup& on) { win32::install(on); }
