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

} // namespace stand_in
