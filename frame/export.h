// The library's export mark. It is built with hidden visibility: what a host finds in it by name
// (LibCompletedNDSInit, GetNDSTreeName) and what the platform's module loader looks up (DllMain,
// PlatModuleResources) carry VES_EXPORT; nothing else leaves the shared library.
#pragma once

#define VES_EXPORT __attribute__((visibility("default")))
