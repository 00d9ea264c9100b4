#include "stand_in_events.hpp"

#include <vector>

namespace stand_in {

namespace {
std::int64_t next_token = 1;
int running = 0;

struct event_handler;
struct event_handler_vtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(event_handler*, REFIID, void**);
    ULONG(STDMETHODCALLTYPE* AddRef)(event_handler*);
    ULONG(STDMETHODCALLTYPE* Release)(event_handler*);
    HRESULT(STDMETHODCALLTYPE* Invoke)(event_handler*, void* sender, void* args);
};
// The shape that every ICoreWebView2...EventHandler shares.
struct event_handler {
    const event_handler_vtbl* lpVtbl;
};
} // namespace

int handlers_running() { return running; }

HRESULT event_list::add(void* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = next_token++;
    handlers_.emplace(token->value, held<IUnknown>(static_cast<IUnknown*>(handler)));
    return S_OK;
}

HRESULT event_list::remove(EventRegistrationToken token) {
    handlers_.erase(token.value);
    return S_OK;
}

void event_list::raise(void* sender, void* args) {
    std::vector<held<IUnknown>> now;
    for (const auto& [token, handler] : handlers_) now.push_back(handler);
    for (const auto& handler : now) {
        auto* h = reinterpret_cast<event_handler*>(handler.get());
        ++running;
        h->lpVtbl->Invoke(h, sender, args);
        --running;
    }
}

} // namespace stand_in
