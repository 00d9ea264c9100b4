#pragma once
// Hand-made COM objects over the SDK's C declarations (the sources are built with
// CINTERFACE): each object's vtable starts with every slot answering E_NOTIMPL, and
// logging which one was called, before the slots the stand-in implements are filled in.

#include <windows.h>

#include <WebView2.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include "stand_in_runtime_level.hpp"
#include "stand_in_log.hpp"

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

// For lists of an interface's members written once as X(SdkName, our_name) entries:
// STAND_IN_MEMBERS(type, LIST) declares `enum class type` of our names (then `count`) and
// sdk_name(type), the SDK's name for the log.
#define STAND_IN_OUR_NAME(sdk_name, name) name,
#define STAND_IN_SDK_NAME(sdk_name, name) #sdk_name,
#define STAND_IN_MEMBERS(type, LIST)                                      \
    enum class type : std::size_t { LIST(STAND_IN_OUR_NAME) count };      \
    inline const char* sdk_name(type which) {                             \
        static constexpr const char* names[] = {LIST(STAND_IN_SDK_NAME)}; \
        return names[static_cast<std::size_t>(which)];                    \
    }

// Whether `iid` is one of the interfaces an object offers.
inline bool is_one_of(REFIID iid, std::initializer_list<const IID*> offered) {
    for (const IID* known : offered)
        if (IsEqualIID(iid, *known)) return true;
    return false;
}

// A string for an out-parameter, allocated as the caller will free it.
LPWSTR cotask_copy(const wchar_t* text);

template <typename T>
class held;
template <typename Self, typename Interface>
class com_object;

// What a getter hands out: a string copied for the caller to free, an object with a
// reference of the caller's own, anything else as it is.
template <typename Out, typename Value>
void hand_out(Out* out, const Value& value) {
    *out = value;
}
inline void hand_out(LPWSTR* out, const std::wstring& value) { *out = cotask_copy(value.c_str()); }
template <typename T>
void hand_out(T** out, const held<T>& value) {
    *out = value.share();
}
template <typename Interface, typename Self>
    requires std::is_base_of_v<com_object<Self, Interface>, Self>
void hand_out(Interface** out, const held<Self>& value) {
    Self* object = value.share();
    *out = object ? object->get() : nullptr;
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

    // Gives the object its vtable, made once for the class: every slot answers E_NOTIMPL
    // but IUnknown's and those that fill(table) sets. Self::answers(iid) names the
    // interfaces it offers.
    template <typename Vtbl, typename Tag, typename Fill>
    void install_vtable(Fill fill) {
        static const Vtbl table = [&] {
            auto t = not_implemented_vtable<Vtbl, Tag>();
            t.QueryInterface = query_interface;
            t.AddRef = add_ref;
            t.Release = release;
            fill(t);
            return t;
        }();
        // The C declarations name the vtable without const; nothing ever writes through it.
        interface_.lpVtbl = static_cast<decltype(interface_.lpVtbl)>(static_cast<void*>(const_cast<Vtbl*>(&table)));
    }

    // A property getter over what Read (a member of Self, or a function of it) gives:
    // a null out-parameter is E_POINTER, as in every getter of the SDK.
    template <auto Read, typename Out>
    static HRESULT STDMETHODCALLTYPE getter(Interface* self, Out* out) {
        if (!out) return E_POINTER;
        hand_out(out, std::invoke(Read, *from(self)));
        return S_OK;
    }
    // A BOOL property the host reads and writes (get_ and put_) over a bool member of Self.
    template <auto Flag, typename Get, typename Put>
    static void flag_property(Get& get, Put& put) {
        get = getter<Flag>;
        put = flag_setter<Flag>;
    }
    // An event's add_ and remove_ over an event_list member of Self.
    template <auto Handlers, typename Add, typename Remove>
    static void event_slots(Add& add, Remove& remove) {
        add = adder<Handlers>;
        remove = remover<Handlers>;
    }
    // The same, with each add_ logged as What (with Self's log_fields(), where it has
    // them), so a driver sees the host listen.
    template <auto Handlers, const char* What, typename Add, typename Remove>
    static void logged_event_slots(Add& add, Remove& remove) {
        add = logged_adder<Handlers, What>;
        remove = remover<Handlers>;
    }
    template <auto Handlers>
    static HRESULT STDMETHODCALLTYPE remover(Interface* self, EventRegistrationToken token) {
        return (from(self)->*Handlers).remove(token);
    }

private:
    template <auto Flag>
    static HRESULT STDMETHODCALLTYPE flag_setter(Interface* self, BOOL value) {
        from(self)->*Flag = value != FALSE;
        return S_OK;
    }
    template <auto Handlers, typename Handler>
    static HRESULT STDMETHODCALLTYPE adder(Interface* self, Handler* handler, EventRegistrationToken* token) {
        return (from(self)->*Handlers).add(handler, token);
    }
    template <auto Handlers, const char* What, typename Handler>
    static HRESULT STDMETHODCALLTYPE logged_adder(Interface* self, Handler* handler, EventRegistrationToken* token) {
        Self& object = *from(self);
        if constexpr (requires(const Self& s) { s.log_fields(); })
            log(What, object.log_fields());
        else
            log(What);
        return (object.*Handlers).add(handler, token);
    }
    static HRESULT STDMETHODCALLTYPE query_interface(Interface* self, REFIID iid, void** out) {
        if (!out) return E_POINTER;
        // An older runtime answers E_NOINTERFACE for what came after it (stand_in_runtime_level.hpp).
        if (IsEqualIID(iid, IID_IUnknown) || (Self::answers(iid) && runtime_has(iid))) {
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

// The ICoreWebView2 "invalid state" answer of a closed web view.
inline const HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

} // namespace stand_in
