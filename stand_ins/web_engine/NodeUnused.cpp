// The engine's entry points that the program binds but never calls: present, doing
// nothing (the C calling convention lets a caller pass any arguments).
#include "sdk/WkeApi.h"

extern "C" {
#define WKE_USED(name)
#define WKE_UNUSED(name) \
    void WKE_CALL name() {}
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
}
