#include "stand_in_deferral.hpp"

#include <utility>

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct deferral_tag { static constexpr const char* name = "ICoreWebView2Deferral"; };
} // namespace

deferral::deferral(std::function<void()> on_complete) : on_complete_(std::move(on_complete)) {
    install_vtable<ICoreWebView2DeferralVtbl, deferral_tag>([](auto& t) { t.Complete = complete; });
}

bool deferral::answers(REFIID iid) { return is_one_of(iid, {&IID_ICoreWebView2Deferral}); }

HRESULT deferral::complete(ICoreWebView2Deferral* self) {
    deferral* d = from(self);
    // A second Complete has nothing left to finish.
    if (!d->on_complete_) return invalid_state;
    auto done = std::move(d->on_complete_);
    d->on_complete_ = nullptr;
    done();
    return S_OK;
}

void deferrable::when_complete(std::function<void()> then) {
    if (completed_) then();
    else then_ = std::move(then);
}

void deferrable::settle() {
    completed_ = true;
    if (then_) std::exchange(then_, nullptr)();
}

HRESULT deferrable::hand_out_deferral(held<IUnknown> keep, ICoreWebView2Deferral** value) {
    if (!value) return E_POINTER;
    deferred_ = true;
    *value = (new deferral([this, keep] { settle(); }))->get();
    return S_OK;
}

} // namespace stand_in
