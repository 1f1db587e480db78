#pragma once

#include "vst2/vst2_abi.h"

// Builds one instance and its descriptor for a host: what the exported entry point returns.
// Null when the instance cannot be built. The descriptor is allocated apart and outlives the
// instance (effClose leaves it with null object and user), so it is never freed.
vst2::AEffect* createEffect(vst2::HostCallback hostCallback);

struct WidenerPlugin;
// The instance behind a descriptor. It is read from `object`, the plug-in's field: `user`
// belongs to the host, and several hosts overwrite it right after the entry point returns.
WidenerPlugin* instanceOf(vst2::AEffect* effect);
