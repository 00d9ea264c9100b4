#include "stand_in_deferral.hpp"

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
struct deferral_tag { static constexpr const char* name = "ICoreWebView2Deferral"; };
} // namespace

deferral::deferral(std::function<void()> on_complete) : on_complete_(std::move(on_complete)) {
    static const auto table = [] {
        auto t = not_implemented_vtable<ICoreWebView2DeferralVtbl, deferral_tag>();
        set_unknown(t);
        t.Complete = complete;
        return t;
    }();
    set_vtable(&table);
}

bool deferral::answers(REFIID iid) { return IsEqualIID(iid, IID_ICoreWebView2Deferral); }

HRESULT deferral::complete(ICoreWebView2Deferral* self) {
    deferral* d = from(self);
    // A second Complete has nothing left to finish.
    if (!d->on_complete_) return invalid_state;
    auto done = std::move(d->on_complete_);
    d->on_complete_ = nullptr;
    done();
    return S_OK;
}

} // namespace stand_in
