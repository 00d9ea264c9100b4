#pragma once
// Owning handles for COM objects and COM-allocated strings (MinGW has no WRL).

#include <objbase.h>

#include <atomic>
#include <utility>

namespace shell::win32 {

// Holds one reference to a COM object.
template <typename T>
class com_ptr {
public:
    com_ptr() = default;
    // Takes a new reference to `p`.
    explicit com_ptr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    com_ptr(const com_ptr& other) : com_ptr(other.p_) {}
    com_ptr(com_ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    com_ptr& operator=(com_ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~com_ptr() { reset(); }

    // Wraps an object whose reference the caller already owns (a fresh `new`).
    static com_ptr adopt(T* p) {
        com_ptr result;
        result.p_ = p;
        return result;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    // For out-parameters: drops the current object and hands out the slot.
    T** put() {
        reset();
        return &p_;
    }
    // The same object through another of its interfaces, or empty.
    template <typename U>
    com_ptr<U> query(const IID& iid) const {
        com_ptr<U> other;
        if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    T* p_ = nullptr;
};

// True when both pointers reach the same COM object: its IUnknown is its identity,
// whichever of its interfaces the pointers are.
inline bool same_object(IUnknown* a, IUnknown* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    com_ptr<IUnknown> identity_a = com_ptr<IUnknown>(a).query<IUnknown>(IID_IUnknown);
    com_ptr<IUnknown> identity_b = com_ptr<IUnknown>(b).query<IUnknown>(IID_IUnknown);
    return identity_a && identity_a.get() == identity_b.get();
}

// A string that a COM call allocated with CoTaskMemAlloc.
class cotask_string {
public:
    cotask_string() = default;
    cotask_string(const cotask_string&) = delete;
    cotask_string& operator=(const cotask_string&) = delete;
    ~cotask_string() { CoTaskMemFree(p_); }

    wchar_t** put() {
        CoTaskMemFree(std::exchange(p_, nullptr));
        return &p_;
    }
    const wchar_t* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    wchar_t* p_ = nullptr;
};

// The IUnknown part of a COM object of ours that implements one interface: reference
// counted, answering QueryInterface for IUnknown and that interface.
template <typename Derived, typename Interface, const IID& interface_id>
class com_object : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, interface_id)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

} // namespace shell::win32
