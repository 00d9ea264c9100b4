#pragma once
// ICoreWebView2Deferral: an event's outcome waits until the host calls Complete.

#include <functional>

#include "stand_in_com.hpp"

namespace stand_in {

class deferral final : public com_object<deferral, ICoreWebView2Deferral> {
public:
    explicit deferral(std::function<void()> on_complete);
    static bool answers(REFIID iid);

private:
    static HRESULT STDMETHODCALLTYPE complete(ICoreWebView2Deferral* self);
    std::function<void()> on_complete_;
};

// Event arguments that hand out a deferral (GetDeferral): the event's outcome is read once
// the host is done, when its handlers return without taking one, or when the one it took
// completes.
class deferrable {
public:
    bool deferred() const { return deferred_; }
    // Runs `then` once the host is done: at once, or when its deferral completes.
    void when_complete(std::function<void()> then);
    // The host is done.
    void settle();
    // GetDeferral; `keep` holds the arguments until the deferral completes.
    HRESULT hand_out_deferral(held<IUnknown> keep, ICoreWebView2Deferral** value);

private:
    bool deferred_ = false;
    bool completed_ = false;
    std::function<void()> then_;
};

// The GetDeferral slot of an arguments class Self that is deferrable.
template <typename Self, typename Interface>
HRESULT STDMETHODCALLTYPE deferral_getter(Interface* self, ICoreWebView2Deferral** value) {
    return Self::from(self)->hand_out_deferral(held<IUnknown>(reinterpret_cast<IUnknown*>(self)), value);
}

} // namespace stand_in
