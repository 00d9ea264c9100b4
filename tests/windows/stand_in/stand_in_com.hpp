#pragma once
// Hand-made COM objects over the SDK's C declarations (the sources are built with
// CINTERFACE): each object's vtable starts with every slot answering E_NOTIMPL, and
// logging which one was called, before the slots the stand-in implements are filled in.

#include <windows.h>

#include <WebView2.h>

#include <cstddef>
#include <cstring>
#include <utility>

namespace stand_in {

// Records a call to a slot that the stand-in does not implement.
void note_not_implemented(const char* interface_name, std::size_t slot);

template <typename Tag, std::size_t Slot>
HRESULT STDMETHODCALLTYPE not_implemented(void*) {
    // x64 has one calling convention and the caller clears its own arguments, so one
    // body serves every signature.
    note_not_implemented(Tag::name, Slot);
    return E_NOTIMPL;
}

template <typename Vtbl, typename Tag, std::size_t... Slots>
Vtbl not_implemented_vtable(std::index_sequence<Slots...>) {
    static_assert(sizeof(Vtbl) == sizeof...(Slots) * sizeof(void*));
    using slot = HRESULT(STDMETHODCALLTYPE*)(void*);
    const slot slots[] = {&not_implemented<Tag, Slots>...};
    Vtbl table;
    std::memcpy(&table, slots, sizeof table);
    return table;
}

template <typename Vtbl, typename Tag>
Vtbl not_implemented_vtable() {
    return not_implemented_vtable<Vtbl, Tag>(std::make_index_sequence<sizeof(Vtbl) / sizeof(void*)>{});
}

// The base of every stand-in object: the interface (its vtable pointer) comes first, so
// the interface pointer handed out is the object's own address.
template <typename Self, typename Interface>
class com_object {
public:
    com_object(const com_object&) = delete;
    com_object& operator=(const com_object&) = delete;

    Interface* get() { return &interface_; }
    static Self* from(const void* iface) {
        return static_cast<Self*>(reinterpret_cast<com_object*>(const_cast<void*>(iface)));
    }

protected:
    com_object() = default;
    ~com_object() = default;

    // Fills the three IUnknown slots; Self::answers(iid) names the interfaces it offers.
    template <typename Vtbl>
    static void set_unknown(Vtbl& table) {
        table.QueryInterface = query_interface;
        table.AddRef = add_ref;
        table.Release = release;
    }
    void set_vtable(const void* table) {
        // The C declarations name the vtable without const; nothing ever writes through it.
        interface_.lpVtbl = static_cast<decltype(interface_.lpVtbl)>(const_cast<void*>(table));
    }

private:
    static HRESULT STDMETHODCALLTYPE query_interface(Interface* self, REFIID iid, void** out) {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || Self::answers(iid)) {
            *out = self;
            add_ref(self);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    static ULONG STDMETHODCALLTYPE add_ref(Interface* self) { return ++from(self)->references_; }
    static ULONG STDMETHODCALLTYPE release(Interface* self) {
        Self* object = from(self);
        const ULONG left = --object->references_;
        if (left == 0) delete object;
        return left;
    }

    Interface interface_{};
    ULONG references_ = 1;
};

// One reference to a COM object of the host's (a handler) or our own.
template <typename T>
class held {
public:
    held() = default;
    explicit held(T* p) : p_(p) {
        if (p_) unknown()->lpVtbl->AddRef(unknown());
    }
    // Takes over a reference the caller owns (a fresh object).
    static held adopt(T* p) {
        held h;
        h.p_ = p;
        return h;
    }
    held(const held& other) : held(other.p_) {}
    held(held&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    held& operator=(held other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~held() { reset(); }
    void reset() {
        if (p_) {
            IUnknown* u = unknown();
            p_ = nullptr;
            u->lpVtbl->Release(u);
        }
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands out a new reference, as an out-parameter wants.
    T* share() const {
        if (p_) unknown()->lpVtbl->AddRef(unknown());
        return p_;
    }

private:
    IUnknown* unknown() const { return reinterpret_cast<IUnknown*>(p_); }
    T* p_ = nullptr;
};

// A string for an out-parameter, allocated as the caller will free it.
LPWSTR cotask_copy(const wchar_t* text);

// The ICoreWebView2 "invalid state" answer of a closed web view.
inline const HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

} // namespace stand_in
