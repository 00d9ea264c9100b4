#pragma once
// The host's handlers for one event of one object, raised in the order they were added.

#include <windows.h>

#include <cstdint>
#include <map>

#include "stand_in_com.hpp"

namespace stand_in {

// How many of the host's event handlers are running now (nested raises count each).
int handlers_running();

class event_list {
public:
    HRESULT add(void* handler, EventRegistrationToken* token);
    HRESULT remove(EventRegistrationToken token);
    // Every event handler's Invoke takes (sender, args); a handler added or removed by
    // another one counts from the next event on.
    void raise(void* sender, void* args);
    bool empty() const { return handlers_.empty(); }
    void clear() { handlers_.clear(); }

private:
    std::map<std::int64_t, held<IUnknown>> handlers_;
};

} // namespace stand_in
