#pragma once
// The runtime the stand-in plays: with QUILLABRONT_STANDIN_RUNTIME=1.0.1150 it answers
// QueryInterface only for the interfaces a runtime of that version has, as the reference's
// "Applies to" table of each interface gives its first version ("Introduced"). A runtime
// that lacks an interface lacks every one derived from it, which came later. Without the
// variable it is the newest runtime the stand-in models.

#include <windows.h>

namespace stand_in {

// False for an interface newer than the runtime played.
bool runtime_has(REFIID iid);

} // namespace stand_in
